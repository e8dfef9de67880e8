// KALDORNS.INI as the batch programs and the editor read it. Beyond staying
// defined for any bytes: what the editor saves from a file must read back
// as what it held (saving twice gives the same file), and the batch
// settings read from either save are the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "config/settings.h"
#include "fuzz/fuzz_support.h"

namespace {

config::Settings BatchSettings(fuzzsupport::Machine& m, const std::string& text) {
  m.io.SetFile(config::kSettingsFileName, text);
  frame::BatchContext ctx(m.io, m.screen, m.clock, 5);
  config::LoadSettings(ctx.settings, ctx.run, ctx.console, ctx.io, ctx.clock, ctx.random);
  if (ctx.settings.PathToTW.size() > 79 || ctx.settings.EmpirePassword.size() > 8) std::abort();
  if (ctx.settings.DroppedFighterMode > 2) std::abort();
  return ctx.settings;
}

std::vector<std::string> EditorTexts(console::MemoryFileIo& io, const std::string& text) {
  io.SetFile(config::kSettingsFileName, text);
  config::IniReader reader(io);
  reader.IniOpen(config::kSettingsFileName);
  return config::ReadEditorTexts(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzzsupport::Machine m;
  BatchSettings(m, text);

  const std::string saved = config::SettingsFileText(EditorTexts(m.io, text));
  const std::string savedAgain = config::SettingsFileText(EditorTexts(m.io, saved));
  if (saved != savedAgain) std::abort();
  if (!(BatchSettings(m, saved) == BatchSettings(m, savedAgain))) std::abort();
  return 0;
}
