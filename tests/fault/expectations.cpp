#include "fault/expectations.h"

#include "empire/own_files.h"
#include "io/temporary.h"
#include "io/undo_file.h"

namespace faulttest {

namespace {

Expectation Fatal(int code, std::string context) { return {Expectation::kFatal, code, std::move(context), {}}; }
Expectation Ignored(std::vector<std::string> mayDiffer = {}) {
  return {Expectation::kIgnored, 0, "", std::move(mayDiffer)};
}

bool IsCache(const std::string& name) {
  return name == "FEDSPACE.DAT" || name == "0&9PORTS.DAT" || name == "MAXHOPS.DAT";
}

}  // namespace

std::string TargetOf(const std::string& path) { return io::TemporaryTarget(path); }

Expectation Expect(Program program, const Operation& op) {
  const bool temp = io::IsTemporaryName(op.path);
  const std::string path = TargetOf(op.path);
  const std::string name = BaseName(path);
  const OpKind k = op.kind;

  // The directory listing only finds names in another case; the names as
  // written are used instead. Existence tests read as "missing".
  if (k == OpKind::kList) return Ignored();
  // The engine reads the last byte of the uninstall file before it appends
  // a line; a read that brings none stops the annexation as a failure does.
  if (program == Program::kKaldorns && name == "KALDORNS.UI" && k == OpKind::kRead && op.result == 0) {
    Operation failed = op;
    failed.result = 100;
    return Expect(program, failed);
  }
  // The small text files are read on to a read of no bytes: a read that
  // brings fewer bytes than asked is not the end of the file.
  if (k == OpKind::kRead && op.result == 0 && FileCodeOf(path) == 0 && name != "TWCFIG.DAT") return Ignored();

  // The game's record files: the report and the file's code. The journal
  // is only appended to, and a failed append ends with 1.
  if (const int code = FileCodeOf(path); code != 0 && !temp) {
    if (name == "TWOPENG.DAT" && (k == OpKind::kSize || k == OpKind::kSeek || k == OpKind::kWrite))
      return Fatal(1, path);
    return Fatal(code, path);
  }
  if (name == "TWCFIG.DAT") {
    if (k == OpKind::kOpen || k == OpKind::kSeek || k == OpKind::kRead) return Fatal(1, path);
    return Ignored();  // closing a file that was only read
  }
  if (name == "KALDORNS.INI") return {Expectation::kAsWithoutFile, 0, "", {}};
  // The run's undo file, written last into the night: one that cannot be
  // written stops the run before its commit. A name the test for a free
  // number misses is no failure (the next number is tried).
  if (name.rfind(empire::kUndoFilePrefix, 0) == 0) {
    if (k == OpKind::kExists) return Ignored();
    return {Expectation::kStopped, 1, "The run's undo file could not be written (", {}};
  }
  if (name == "KALDORNS.LOG") return Ignored({"KALDORNS.LOG"});
  // The night's line of the history: a failure is reported and the night
  // stands without it.
  if (name == "KALDHIST.CSV") return Ignored({"KALDHIST.CSV"});
  // So is the night's outcome file.
  if (name == "KALDOUTC.CSV") return Ignored({"KALDOUTC.CSV"});

  if (name == "KALDORNS.DAT") {
    if (program == Program::kKaldinst) {
      // Created empty before the installation, replaced whole after the
      // territory and the corporation are made.
      if (k == OpKind::kExists) return Ignored();
      return Fatal(99, "KALDORNS.DAT");
    }
    // Deleted last; a failure leaves it, and the run is not complete.
    if (program == Program::kKaldunin && k == OpKind::kRemove) return Fatal(3, "deleting KALDORNS.DAT");
    if (program == Program::kKaldunin && k == OpKind::kExists) return Ignored({"KALDORNS.DAT"});
    if (k == OpKind::kOpen || k == OpKind::kRead) return Fatal(1, "KALDORNS.DAT");
    return Ignored();
  }

  // The engine's record of the game day it played: one that cannot be read
  // stops the run before any change; one that cannot be written ends the
  // run with 1, so the day is not taken as played.
  // The uninstaller deletes it with the empire's other files.
  if (name == "KALDORNS.DAY") {
    if (program == Program::kKaldunin && k == OpKind::kRemove) return Fatal(3, "deleting KALDORNS.DAY");
    if (k == OpKind::kExists || k == OpKind::kRemove) return Ignored({"KALDORNS.DAY"});
    return Fatal(1, "KALDORNS.DAY");
  }

  if (IsCache(name)) {
    if (program == Program::kKaldunin) {  // deleted; a failure leaves it and is told
      if (k == OpKind::kRemove) return Fatal(3, "deleting " + name);
      return Ignored({name});
    }
    if (temp || k == OpKind::kRename) return Fatal(99, name);  // creating a cache file
    // The lane set cannot be loaded.
    if (name == "FEDSPACE.DAT") return Fatal(program == Program::kKaldinst ? 1 : 99, "FEDSPACE.DAT");
    if (name == "0&9PORTS.DAT") return Ignored();  // reported, then rebuilt as it was
    return Ignored();                              // MAXHOPS.DAT: 255 hops
  }

  if (name == "KALDORNS.UI") {
    // The installer tells an installation by opening its uninstall file:
    // only a file that is not found lets it go on. A failing write carries
    // on without the uninstall lines, as when the file cannot be created.
    if (program == Program::kKaldinst && k == OpKind::kOpen && op.mode == io::OpenMode::kReadOnly)
      return Fatal(1, "KALDORNS.UI");
    if (program == Program::kKaldinst) return Ignored({"KALDORNS.UI"});
    // The uninstaller stops before any change when the file cannot be read;
    // it is deleted last, and a failure leaves it and is told.
    if (program == Program::kKaldunin) {
      if (k == OpKind::kOpen || k == OpKind::kRead || k == OpKind::kClose) return Fatal(1, "KALDORNS.UI");
      if (k == OpKind::kRemove) return Fatal(3, "deleting KALDORNS.UI");
      return Ignored({"KALDORNS.UI"});
    }
    // The engine annexes no sector whose line it could not write; the
    // commanders then meet another territory.
    Expectation e = Ignored({"KALDORNS.UI"});
    for (const char* file : {"TWCORP.DAT", "TWSMF.DAT", "TWPLAN.DAT", "TWPORT.DAT", "TWSECT.DAT", "TWSHIP.DAT",
                             "TWUSER.DAT", "TWOPENG.DAT"})
      e.mayDiffer.push_back(GamePath(file));
    e.mayDiffer.push_back("KALDHIST.CSV");  // the night's figures with it
    e.mayDiffer.push_back("KALDOUTC.CSV");  // and its outcomes
    e.annexation = true;
    return e;
  }
  return Ignored();
}

namespace {

// None at present.
const std::vector<KnownFinding> kKnownFindings = {};

}  // namespace

const KnownFinding* FindKnown(Program program, const std::vector<Operation>& ops, std::size_t n, bool cutShort) {
  const Operation& op = ops[n - 1];
  for (const auto& f : kKnownFindings) {
    if (f.program != program || f.kind != op.kind || BaseName(TargetOf(op.path)) != f.file) continue;
    if (f.shortOnly && !cutShort) continue;
    int occurrence = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (ops[i].kind == op.kind && BaseName(TargetOf(ops[i].path)) == f.file) ++occurrence;
    if (f.occurrence == 0 || f.occurrence == occurrence) return &f;
  }
  return nullptr;
}

}  // namespace faulttest
