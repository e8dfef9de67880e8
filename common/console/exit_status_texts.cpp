// The manual pages' EXIT STATUS sections, piece by piece (roff source);
// tools/mangen puts them together per program with the exit-code table's
// rows, and a test compares the pages with what it makes.
#include "console/exit_codes.h"

namespace console {

namespace {

// Pieces of one entry are joined with nothing between them, so their order and their line ends
// matter. For kaldrset and code 1, the shared piece stops at "could not be read" without a line
// end, and the program's own piece goes on with ", or the door parameter file"; swapped, or with a
// line end added, the sentence breaks. A roff request such as .B works only at the start of a
// line, so the text before it must end in \n. Backslashes are doubled for C++: "\\-" reaches roff
// as \-. The set kAllPrograms & ~kTwverse is 63 without 32, 31, and would also take in a program
// added later.
constexpr ExitStatusText kExitStatusTexts[] = {
    // 0
    {kKaldorns, "0", "Normal end, whether or not today was a day to run.\n"},
    {kKaldinst, "0", "Installed.\n"},
    {kKaldunin, "0", "The empire was removed.\n"},
    {kKaldrset, "0", "The turns were reset.\n"},
    {kKaldcfg, "0", "The editor ended, saved or not; also after\n.B \\-\\-help\nand\n.BR \\-\\-version .\n"},
    {kTwverse, "0", "Done.\n"},

    // 1
    {kBatchPrograms, "1",
     "There is no\n.B KALDORNS.INI\nin the working directory (the program says where it looked and how to make\n"
     "one, and reads no game file), the game configuration\n.B TWCFIG.DAT\ncould not be read"},
    {kKaldorns, "1",
     ",\n.B KALDORNS.DAT\nis missing or names no home sector and corporation of this universe (the\n"
     "empire is not installed here), a record number was negative,\nor the daily journal could not be appended to.\n"},
    {kKaldinst, "1",
     ",\n.I KALDORNS.UI\nis already present (or there but not readable: the error is reported), the\n"
     "space lanes are unavailable,\n.B InitialShipClass\nis not a ship class from 1 to 19, or no nebula can take the empire.\n"},
    {kKaldunin, "1",
     ",\n.B KALDORNS.DAT\nor the door parameter file was unreadable,\n.B KALDORNS.UI\n"
     "is there but cannot be read, or the empire's corporation cannot be told;\nnothing was changed.\n"
     "Also a negative record number or a failed journal append.\n"},
    {kKaldrset, "1", ", or the door parameter file was unreadable; nothing was done.\n"},
    {kKaldcfg, "1",
     "The last attempt to save failed, so the changes were not saved;\n"
     "standard input and output are not a usable terminal of at least 80 \\(mu 24;\nor\n.B KALDORNS.INI\n"
     "is a symbolic link or not a regular file.\n"},
    {kTwverse, "1",
     "A file could not be read or written,\n.B make\nwould overwrite game files, a\n.I USER\n"
     "name is unknown, or\n.B map\nfound no empire.\n"},

    // 3
    {kKaldunin, "3",
     "The empire is out of the game's files, but a file of its own\n.RB ( KALDORNS.DAT ,\n.B KALDORNS.UI\n"
     "or a cache file) could not be deleted; told on standard error.\nDelete it by hand: while\n.B KALDORNS.DAT\n"
     "or\n.B KALDORNS.UI\nis there, the other programs take the empire for installed.\n"},

    // The game files' errors.
    {kKaldorns | kKaldunin, "2", "An input/output error on\n.BR TWCORP.DAT .\n"},
    {kKaldinst, "2, 5, 7, 8, 9, 11",
     "A read or write error on\n.IR TWCORP.DAT ,\n.IR TWPLAN.DAT ,\n"
     ".IR TWSECT.DAT ,\n.IR TWSHIP.DAT ,\n.I TWUSER.DAT\nor\n.I TWOPENG.DAT\n"
     "(in that order of codes); the error and the record are reported.\n"
     "A game file the installer reads or writes (all but\n.B TWPORT.DAT\nand\n.BR TWSMF.DAT ,\n"
     "which it does not open and which cannot stop it) that ends in part of a record, or that holds fewer\nrecords than its count in\n"
     ".B TWCFIG.DAT\nnames, is refused this way before anything is changed: the report names\n"
     "the first record that is not all there.\n.B TWOPENG.DAT\n"
     "is only appended to and may end in part of a record, which the next entry\n"
     "writes over, as the game's own append does.\n"},
    {kKaldorns, "4, 5, 6, 7, 8, 9, 11",
     "An input/output error on\n.BR TWSMF.DAT ,\n.BR TWPLAN.DAT ,\n.BR TWPORT.DAT ,\n.BR TWSECT.DAT ,\n"
     ".BR TWSHIP.DAT ,\n.B TWUSER.DAT\nor\n.B TWOPENG.DAT\nrespectively.\nThe two\n.B **ERROR**\n"
     "lines before it name the operation, the record and the file.\n"
     "A game file that ends in part of a record, or that holds fewer records\nthan its count in\n"
     ".B TWCFIG.DAT\nnames, is refused this way before anything is changed: the report names\n"
     "the first record that is not all there.\n.B TWSMF.DAT\nand\n.B TWOPENG.DAT\n"
     "are only appended to and may end in part of a record, which the next\n"
     "message or entry writes over, as the game's own append does.\n"},
    {kKaldunin, "4, 5, 7, 8, 9, 11",
     "An input/output error on\n.BR TWSMF.DAT ,\n.BR TWPLAN.DAT ,\n.BR TWSECT.DAT ,\n.BR TWSHIP.DAT ,\n"
     ".B TWUSER.DAT\nor\n.B TWOPENG.DAT\nrespectively.\nNothing was removed;\n.BR KALDORNS.DAT ,\n"
     ".B KALDORNS.UI\nand the cache files are still there, so mend the cause and run\n.B kaldunin\nagain.\n"
     "A game file the uninstaller reads or writes (all but\n.BR TWPORT.DAT ,\n"
     "which it does not open and which cannot stop it) that ends in part of a record, or that holds fewer\nrecords than its count in\n"
     ".B TWCFIG.DAT\nnames, is refused this way before anything is changed: the report names\n"
     "the first record that is not all there.\n.B TWSMF.DAT\nand\n.B TWOPENG.DAT\n"
     "are only appended to and may end in part of a record, which the next\n"
     "message or entry writes over, as the game's own append does.\n"},
    {kKaldrset, "9",
     "An input/output error on\n.BR TWUSER.DAT ,\nthe one game record file it opens.\n.B TWUSER.DAT\nending in part of a record, or holding fewer records than\n"
     ".B userCount\nof\n.B TWCFIG.DAT\nnames, is refused this way before anything is changed: the report names\n"
     "the first record that is not all there.\nThe other game record files are not opened, and cannot stop it.\n"},

    // 99
    {kKaldorns, "99",
     "The navigation cache could neither be loaded nor built (a cache file could not\n"
     "be created, or a course between the special sectors was not found).\n"},
    {kKaldinst, "99",
     "Too few free records,\n.I KALDORNS.DAT\ncannot be written, the corporation member limit raised for the commanders\n"
     "cannot be written to\n.IR TWCFIG.DAT ,\nor a navigation file cannot be created.\n"},

    // 64
    {kAllPrograms & ~kTwverse, "64",
     "A usage error: an unknown long option, an option without its value (such as\n.B \\-\\-dir\n"
     "without a directory) or with a value it takes none of, or a directory that\n"
     "cannot be entered; told in one line on standard error.\n"},
    {kTwverse, "64",
     "A usage error: an unknown command, long option, file, field or record, or a\n"
     "value out of range; the message is one line.\n"},
    {kKaldorns, "64",
     "So are\n.B \\-\\-undo\nwith a number out of 1 to 999 or with\n.B \\-\\-again\nor\n.BR \\-\\-list\\-undo ,\n"
     "and\n.B \\-\\-force\nwithout\n.BR \\-\\-undo .\n"},
    {kAllPrograms & ~kTwverse, "64",
     "A switch that no option names (such as\n.B \\-Z\nor\n.BR /Z )\n"
     "and an argument the program does not take are no usage error: each is\n"
     "ignored with one warning line on standard error\n"
     ".RB ( \"@PROGRAM@: warning: ignoring argument 'noidle'\" ),\n"
     "as the DOS programs ignored them, and the run goes on.\n"},
    {kTwverse, "64",
     "A switch no option names (such as\n.BR \\-Z )\nand a word a command does not take are no usage error: each is ignored with\n"
     "one warning line on standard error\n.RB ( \"twverse: warning: ignoring argument 'extra'\" ).\n"},

    // 65
    {kBatchPrograms, "65",
     "A run was stopped while it wrote its changes and a file it was writing has\n"
     "been changed since: its journal\n.B KALDORNS.JNL\ncannot take the night back.\n"
     "Nothing was written and the journal is kept;\nrestore the game directory from a backup, or run again with\n"
     ".BR \\-\\-drop\\-journal .\n"},
    {kKaldorns, "65",
     "Also\n.BR \\-\\-undo :\na region the runs wrote has been changed since; nothing was changed, and\n"
     ".B \\-\\-force\ntakes back the rest.\n"},
    {kKaldcfg | kTwverse, "65", "The working directory holds the journal\n.B KALDORNS.JNL\n"},
    {kKaldcfg, "65",
     "of a stopped batch run, and a file it names\n.RB ( KALDORNS.INI\namong them) has been changed since: "},
    {kTwverse, "65",
     "of a stopped batch run, found by\n.B set\nor\n.BR "
     "\"make \\-\\-force\" ,\nand a file it names has been changed since: "},
    {kKaldcfg | kTwverse, "65", "nothing is read or written and the journal is kept.\n"},
    {kKaldcfg, "65", "The report names the batch programs' option\n.B \\-\\-drop\\-journal\nthat discards it.\n"},
    {kTwverse, "65",
     "Restore the game files, or run a batch program with\n.B \\-\\-drop\\-journal\nto keep them as they are.\n"},

    // 74
    {kBatchPrograms, "74",
     "The run's work was done, but its changes could not be written at the end:\n"
     "a full disk, or an input/output error on the journal\n.B KALDORNS.JNL\n"
     "or a file of the night; told on standard error with the error's code.\n"
     "What was written is taken back at once, so nothing was changed.\n"
     "Should that fail too, the program says so, the journal stays, and the next\n"
     "start of any batch program rolls the files back.\n"
     "Free some disk space or mend the cause, and run the program again.\n"},

    // 75
    {kKaldinst | kKaldunin | kKaldrset, "75",
     "Another program held the lock\n.RB ( KALDORNS.LCK )\nof the working or the game directory for the whole wait\n"
     ".RB ( KALDORNS_LOCK_WAIT\nseconds, 10 unless set); nothing was read or changed.\nSee\n.BR kaldorns (1).\n"},
    {kKaldorns, "75",
     "Another program\n.RB ( kaldrset ,\n.BR kaldinst ,\n.BR kaldunin ,\na second\n.BR kaldorns ,\n"
     ".B twverse set\nor a\n.B kaldcfg\nthat is saving) held the lock of the working or the game directory for the\n"
     "whole wait.\nNothing was read or changed; run it again later.\n"},
    {kKaldcfg, "75", "A batch run held the working directory for the whole wait.\n"},
    {kTwverse, "75",
     ".B set\nfound the game directory locked by another program for the whole wait\n"
     ".RB ( KALDORNS_LOCK_WAIT\nseconds, 10 unless set), or the working directory held by a batch run\n"
     "while it had a journal there; nothing was written.\n"},

    // Signals
    {kBatchPrograms, "129, 130, 143",
     "Stopped by SIGHUP, SIGINT or SIGTERM between two record operations; run it\nagain.\n"},

    // After the entries.
    {kKaldorns, "", "Any other code is the result code of a failure while asking a game file's\nsize.\n"},
    {kBatchPrograms, "",
     "A run that ends with any status other than 0, or is killed, changes\n"
     "nothing; one stopped while it wrote its changes is rolled back at the\n"
     "next start of any batch program.\n"},
    {kKaldcfg | kTwverse, "",
     "A journal that can be taken back is rolled back first, with a line on\n"
     "standard error, and the program goes on.\n"},
    {kKaldorns, "",
     ".I /usr/share/doc/kaldorns/sysop\\-guide.md.gz\n.RI ( sysop\\-guide.md\nafter\n.BR \"make install\" )\n"
     "says what to do about each code.\n"},
};

}  // namespace

// A page's entry comes from filtering this span by the program's bit and the row's codes while
// keeping the order. For twverse and code 65 that selects four pieces, two shared with kaldcfg and
// two of its own, which alternate and read as one text only in this sequence. The order between
// different codes matters less, since the exit-code table sets the order of the entries: the piece
// for 3 stands before those for 2 here, yet 2 is listed first. Pieces with empty codes match no
// row and follow after the entries.
std::span<const ExitStatusText> ExitStatusTexts() { return kExitStatusTexts; }

}  // namespace console
