/*
 * Draws on a curses screen and turns curses input into the toolkit's keys. Open checks the
 * terminal, starts curses and sets its modes; the destructor undoes this, also when Open gives up
 * halfway. Output goes into curses' buffer at the position kept in column_ and row_, and shows at
 * the next Flush. Input runs from Next, which reads one code, through Translate; KeyReady parks a
 * key it had to read in pending_, where ReadKey looks first.
 */
#include "tui/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tui {

namespace {

// How long the rest of a key sequence may take after its Esc.
constexpr int kEscapeDelayMs = 500;

// PC colour numbers 0-7 in curses' numbering.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The codeset is that of the locale in force, so without an earlier setlocale this sees the plain
// C locale.
bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// A CP437 character in the terminal's alternate character set, or a plain
// stand-in.
chtype AcsCharacter(std::uint8_t ch) {
  // Curses fills the table behind the ACS_ names when it starts, so this works only after newterm.
  // Double and mixed frames fall together with single ones, since the set has one style of line.
  switch (ch) {
    case 0xDA:
    case 0xD5:
    case 0xD6:
    case 0xC9: return ACS_ULCORNER;
    case 0xBF:
    case 0xB8:
    case 0xB7:
    case 0xBB: return ACS_URCORNER;
    case 0xC0:
    case 0xD4:
    case 0xD3:
    case 0xC8: return ACS_LLCORNER;
    case 0xD9:
    case 0xBE:
    case 0xBD:
    case 0xBC: return ACS_LRCORNER;
    case 0xC4:
    case 0xCD: return ACS_HLINE;
    case 0xB3:
    case 0xBA: return ACS_VLINE;
    case 0xB0:
    case 0xB1:
    case 0xB2: return ACS_CKBOARD;
    case 0xDB: return ACS_BLOCK;
    case 0xFB: return '*';
    case 0xAF: return '>';
    case 0xAE: return '<';
    default: return ch < 128 ? ch : '?';
  }
}

}  // namespace

std::unique_ptr<CursesTerminal> CursesTerminal::Open(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "kaldcfg: standard input and output must be a terminal.";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    error = "kaldcfg: TERM is not set; set it to the type of your terminal (for example TERM=xterm).";
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<CursesTerminal> t(new CursesTerminal());
  // Unlike initscr, which ends the program on failure, newterm returns null and lets the caller
  // print the message.
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (!screen) {
    error = std::string("kaldcfg: cannot use the terminal type \"") + term + "\".";
    return nullptr;
  }
  // From here on the destructor has a screen to shut down, so each early return below gives the
  // terminal back.
  t->screen_ = screen;
  // The screens are drawn by placing the cursor; a terminal that cannot
  // would show nothing while the editor waits for keys.
  if (const char* cup = tigetstr(const_cast<char*>("cup")); !cup || cup == reinterpret_cast<char*>(-1)) {
    error = std::string("kaldcfg: the terminal type \"") + term + "\" cannot place the cursor.";
    return nullptr;  // the destructor restores the terminal
  }
  if (COLS < Canvas::kColumns || LINES < Canvas::kRows - 1) {
    // Short lines, so the message fits the small terminal it is shown on.
    error = "kaldcfg: this terminal has " + std::to_string(COLS) + " columns and " + std::to_string(LINES) +
            " rows;\nkaldcfg needs at least 80 columns and 24 rows.";
    return nullptr;  // the destructor restores the terminal
  }
  t->utf8_ = LocaleIsUtf8();
  raw();  // Ctrl-C arrives as a key and backs out like Esc
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // ncurses reads ESCDELAY itself, so the operator's own setting is left to stand.
  if (!std::getenv("ESCDELAY")) set_escdelay(kEscapeDelayMs);
  scrollok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    t->colours_ = true;
    // Sixteen foregrounds on eight backgrounds take 128 pairs, numbered from 1 because curses
    // reserves pair 0; hence 129.
    t->brightColours_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    for (int fg = 0; fg < (t->brightColours_ ? 16 : 8); ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        // The low three bits pick the hue and bit 8 adds the bright half: PC colour 12 maps to
        // COLOR_RED, 1, plus 8, giving 9.
        const short colour = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
        init_pair(static_cast<short>(1 + fg * 8 + bg), colour, kCursesColour[bg]);
      }
  }
  if (mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED | REPORT_MOUSE_POSITION, nullptr) != 0) {
    // Without this curses holds back a press while it waits to see whether it becomes a click.
    mouseinterval(0);
    // Pointer movement is only reported in the any-event tracking mode.
    std::fputs("\033[?1003h", stdout);
    std::fflush(stdout);
    t->motion_ = true;
  }
  return t;
}

// Without a screen newterm never succeeded, and no curses call may be made. Motion reports are
// switched off first, so that the terminal does not go on sending them to the shell.
CursesTerminal::~CursesTerminal() {
  if (!screen_) return;
  if (motion_) {
    std::fputs("\033[?1003l", stdout);
    std::fflush(stdout);
  }
  curs_set(1);
  endwin();
  delscreen(static_cast<SCREEN*>(screen_));
}

unsigned long CursesTerminal::Rendition(std::uint8_t attribute) const {
  // Must number pairs as Open does. Attribute 0x1E has foreground 14 and background 1: pair 114
  // with sixteen colours. With eight, the foreground drops to 6, giving pair 50, and A_BOLD stands
  // in for brightness. Without colours, a background other than black shows as reverse video.
  const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  attr_t rendition = (attribute & 0x80) ? A_BLINK : A_NORMAL;
  if (colours_) {
    const int pairFg = brightColours_ ? fg : (fg & 7);
    rendition |= COLOR_PAIR(1 + pairFg * 8 + bg);
    if (!brightColours_ && (fg & 8)) rendition |= A_BOLD;
  } else if (bg != 0) {
    rendition |= A_REVERSE;
  }
  return rendition;
}

void CursesTerminal::Put(std::uint8_t ch) {
  // Bell, backspace, line feed and carriage return act instead of showing. Backspace moves left
  // without erasing, and line feed keeps the column.
  switch (ch) {
    case 7: beep(); return;
    case 8:
      if (column_ > 1) --column_;
      return;
    case 10:
      if (row_ < Canvas::kRows) ++row_;
      return;
    case 13: column_ = 1; return;
    default: break;
  }
  const attr_t rendition = static_cast<attr_t>(Rendition(attribute_));
  // A string carries no attributes of its own, so they are set around it; mvaddch takes them
  // within the character.
  if (utf8_) {
    attrset(static_cast<int>(rendition));
    mvaddstr(row_ - 1, column_ - 1, console::Cp437ToUtf8(ch).c_str());
    attrset(A_NORMAL);
  } else {
    mvaddch(row_ - 1, column_ - 1, AcsCharacter(ch) | rendition);
  }
  // The position wraps at column 80 even on a wider terminal, and stays put at the bottom right
  // corner instead of scrolling. On 24 rows curses refuses to draw in row 25, but the position
  // still advances.
  if (column_ < Canvas::kColumns) {
    ++column_;
  } else if (row_ < Canvas::kRows) {
    column_ = 1;
    ++row_;
  }
}

void CursesTerminal::MoveTo(int column, int row) {
  column_ = std::clamp(column, 1, Canvas::kColumns);
  row_ = std::clamp(row, 1, Canvas::kRows);
  move(row_ - 1, column_ - 1);
}

void CursesTerminal::Clear() {
  erase();
  MoveTo(1, 1);
}

void CursesTerminal::ClearToEndOfLine() {
  move(row_ - 1, column_ - 1);
  clrtoeol();
}

void CursesTerminal::Flush() {
  // Curses' own cursor can differ from the tracked one: after column 80 of a wider terminal it
  // stands in column 81, while column_ is back at 1. The refresh leaves the visible cursor where
  // this move puts it.
  move(row_ - 1, column_ - 1);
  refresh();
}

void CursesTerminal::SetCursorVisible(bool visible) { curs_set(visible ? 1 : 0); }

Key CursesTerminal::Translate(int code) {
  switch (code) {
    case KEY_UP: return kUp;
    case KEY_DOWN: return kDown;
    case KEY_LEFT: return kLeft;
    case KEY_RIGHT: return kRight;
    case KEY_HOME: return kHome;
    case KEY_END: return kEnd;
    case KEY_PPAGE: return kPageUp;
    case KEY_NPAGE: return kPageDown;
    case KEY_IC: return kInsert;
    case KEY_DC: return kDelete;
    case KEY_BTAB: return kShiftTab;
    case KEY_BACKSPACE:
    case 127:
    case 8: return kBackspace;
    case KEY_ENTER:
    case '\n':
    case '\r': return kEnter;
    case 3: return kEsc;  // Ctrl-C
    case KEY_RESIZE:
    case 12:                  // Ctrl-L
      clearok(curscr, TRUE);  // the next refresh sends every cell
      return kRepaint;
    case KEY_F(1): return kF1;
    case KEY_F(2): return kF2;
    case KEY_MOUSE: {
      MEVENT event;
      // Also takes the event off curses' queue.
      if (getmouse(&event) != OK) return kNoKey;
      if (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) return kEnter;
      if (!(event.bstate & REPORT_MOUSE_POSITION)) return kNoKey;
      // The first movement has nothing to compare with (-1) and only records the position. After
      // that the larger distance wins and a tie goes to the vertical: 3 right and 2 up gives
      // kRight, 2 right and 2 up gives kUp.
      const int dx = mouseColumn_ < 0 ? 0 : event.x - mouseColumn_;
      const int dy = mouseRow_ < 0 ? 0 : event.y - mouseRow_;
      mouseColumn_ = event.x;
      mouseRow_ = event.y;
      if (dy != 0 && std::abs(dy) >= std::abs(dx)) return dy > 0 ? kDown : kUp;
      if (dx != 0) return dx > 0 ? kRight : kLeft;
      return kNoKey;
    }
    default: return code >= 1 && code <= 255 ? code : kNoKey;
  }
}

Key CursesTerminal::Next(int timeoutMs) {
  timeout(timeoutMs);
  const int code = getch();
  // Back to waiting reads, so that a short timeout does not outlast this call.
  timeout(-1);
  // With no wait, ERR just means that no key is there, so only failed waiting reads are counted.
  // After more than 100 in a row each further failure gives kEsc, until a code arrives and resets
  // the count.
  if (code == ERR) {
    // A terminal that went away gives nothing but errors: back out.
    if (timeoutMs < 0 && ++errors_ > 100) return kEsc;
    return kNoKey;
  }
  errors_ = 0;
  if (code == 27) {
    // Bytes that came with the Esc belong to a sequence no key stands for.
    bool more = false;
    // Reads the rest without waiting and throws it away, so that its bytes are not taken for typed
    // characters.
    timeout(0);
    while (getch() != ERR) more = true;
    timeout(-1);
    if (more) return kNoKey;
  }
  return Translate(code);
}

// ncurses updates LINES when it handles a resize, so the number can differ from the one Open
// checked.
int CursesTerminal::Rows() const { return LINES; }

bool CursesTerminal::KeyReady() {
  if (!pending_.empty()) return true;
  const Key key = Next(0);
  if (key == kNoKey) return false;
  pending_.push_back(key);
  return true;
}

Key CursesTerminal::ReadKey() {
  // A key read ahead by KeyReady was typed first, so it goes out first.
  if (!pending_.empty()) {
    const Key key = pending_.front();
    pending_.pop_front();
    return key;
  }
  for (;;) {
    const Key key = Next(-1);
    if (key != kNoKey) return key;
  }
}

}  // namespace tui
