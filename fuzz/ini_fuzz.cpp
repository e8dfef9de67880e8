// KALDORNS.INI as the batch programs and the editor read it. Beyond staying
// defined for any bytes: what the editor saves from a file must read back
// as what it held (saving twice gives the same file), and the batch
// settings read from either save are the same. That holds unless a saved
// value itself looks like a key or a section to the reader, whose rules
// find a key anywhere in a line and take any line with both brackets for a
// section line; such files are left out of the comparison.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "config/settings.h"
#include "console/text.h"
#include "fuzz/fuzz_support.h"
#include "io/file_io.h"

namespace {

config::Settings BatchSettings(fuzzsupport::Machine& m, const std::string& text) {
  m.io.SetFile(config::kSettingsFileName, text);
  frame::BatchContext ctx(m.io, m.screen, m.clock, 5);
  config::LoadSettings(ctx.settings, ctx.run, ctx.console, ctx.io, ctx.clock, ctx.random);
  if (ctx.settings.PathToTW.size() > 255 || ctx.settings.EmpirePassword.size() > 8) std::abort();
  if (ctx.settings.DroppedFighterMode > 2) std::abort();
  return ctx.settings;
}

std::vector<std::string> EditorTexts(io::MemoryFileIo& io, const std::string& text) {
  io.SetFile(config::kSettingsFileName, text);
  config::IniReader reader(io);
  reader.IniOpen(config::kSettingsFileName);
  return config::ReadEditorTexts(reader);
}

// A saved value the reader would mistake for something else.
bool Ambiguous(const std::string& saved) {
  for (const std::string& line : io::SplitLines(saved)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string value = console::UpperText(line.substr(eq + 1));
    if (value.find('[') != std::string::npos && value.find(']') != std::string::npos) return true;
    for (const config::KeyInfo& key : config::Keys())
      if (value.find(console::UpperText(std::string(key.key))) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzzsupport::Machine m;
  BatchSettings(m, text);

  const std::string saved = config::SettingsFileText(EditorTexts(m.io, text));
  if (Ambiguous(saved)) return 0;
  const std::string savedAgain = config::SettingsFileText(EditorTexts(m.io, saved));
  if (saved != savedAgain) {
    if (std::getenv("FUZZ_DEBUG"))
      std::fprintf(stderr, "--- saved:\n%s\n--- saved again:\n%s\n", saved.c_str(), savedAgain.c_str());
    std::abort();
  }
  if (!(BatchSettings(m, saved) == BatchSettings(m, savedAgain))) std::abort();
  return 0;
}
