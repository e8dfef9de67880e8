// The pure pieces of the report page: the name and link of the full-size
// map beside a page, and the markup of tables (headers for screen readers,
// labels for a phone's blocks) and charts (each on its own scale).
#include <gtest/gtest.h>

#include "tools/twverse/report_html.h"

namespace twverse {
namespace {

TEST(ReportPage, TheFullSizeMapLiesBesideThePageAndIsLinkedSafely) {
  struct Case {
    const char* page;
    const char* map;
    const char* href;
  } cases[] = {
      {"empire.html", "empire-map.svg", "empire-map.svg"},
      {"/var/www/kaldorns/index.htm", "index-map.svg", "index-map.svg"},
      {"dir.v2/page", "page-map.svg", "page-map.svg"},
      {".hidden", ".hidden-map.svg", ".hidden-map.svg"},
      {"my page #1.html", "my page #1-map.svg", "my%20page%20%231-map.svg"},
      {"javascript:x.html", "javascript:x-map.svg", "./javascript%3Ax-map.svg"},
      {"\"><b>.html", "\"><b>-map.svg", "%22%3E%3Cb%3E-map.svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(MapFileBeside(c.page), c.map);
    EXPECT_EQ(RelativeUrl(MapFileBeside(c.page)), c.href);
  }
}

TEST(ReportPage, TablesHeadTheirColumnsAndRowsAndChartsTheirOwnScale) {
  ReportData data;
  data.gameDay = 12;
  data.writtenText = "2027-01-03 04:12 (UTC+01:00)";
  data.writtenIso = "2027-01-03T04:12+01:00";
  data.tables.push_back({"t",
                         "Some",
                         {"name", "count", "date"},
                         {false, true, false},
                         {{"<Ann>", "0", "2027-01-02"}},
                         "none",
                         {false, false, true},
                         false});
  data.haveOutcomes = true;
  data.lastNightByPlayer = {
      "p", "Last", {"player", "ships lost", "a", "b", "c", "d", "e"}, {false, true}, {{"Bo", "0"}}, "", {}, true};
  for (int day = 1; day <= 3; ++day) {
    empire::NightFigures n;
    n.gameDay = day;
    n.turnsUsed = 1500 * day;
    n.messagesSent = day;
    data.history.push_back(n);
  }
  const std::string page = ReportHtml(data, PageLocale::FromName("C"));
  EXPECT_NE(page.find("<table id=\"t\" class=\"stack\"><caption>Some</caption><thead><tr><th scope=\"col\">name</th>"
                      "<th scope=\"col\" class=\"n\">count</th><th scope=\"col\">date</th></tr></thead><tbody><tr>"
                      "<th scope=\"row\">&lt;Ann&gt;</th><td class=\"n\" data-label=\"count\">0</td>"
                      "<td class=\"w\" data-label=\"date\">2027-01-02</td></tr>"),
            std::string::npos)
      << page;
  // Many columns stack below a wider screen; its noughts leave the blocks.
  EXPECT_NE(page.find("<table id=\"p\" class=\"wide\">"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"n zero\" data-label=\"ships lost\">0</td>"), std::string::npos);
  EXPECT_NE(page.find("Written <time datetime=\"2027-01-03T04:12+01:00\">2027-01-03 04:12 (UTC+01:00)</time>"),
            std::string::npos);
  // Turns and messages apart: each chart's top gridline is its own.
  for (const auto& [chart, top] : {std::pair{"chart-turns", ">8,000<"}, std::pair{"chart-messages", ">4<"}}) {
    const std::size_t at = page.find(std::string("id=\"") + chart + "\"");
    ASSERT_NE(at, std::string::npos) << chart;
    const std::string svg = page.substr(at, page.find("</figure>", at) - at);
    EXPECT_NE(svg.find(top), std::string::npos) << chart << ": " << svg;
    if (std::string(chart) == "chart-messages") EXPECT_EQ(svg.find(">2,000<"), std::string::npos) << svg;
  }
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

}  // namespace
}  // namespace twverse
