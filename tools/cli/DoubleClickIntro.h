/*
 * Holds one fixed text, known at compile time, and no logic: the wait for a key that its last line
 * announces has to come from the code that prints it.
 */
#pragma once
// What vellmora-craft says when it is started by a double click, before its
// console closes.

#include <string_view>

namespace vellmora::cli {

// Adjacent literals join into one string, so each printed line needs its own newline escape. The
// doubled backslashes print as single ones: C:\Games\Vellmora.
inline constexpr std::string_view kDoubleClickIntro =
    "vellmora-craft is the command-line companion of Vellmora Editor. It lists,\n"
    "shows and changes the craft values of the game Vellmora, and applies and\n"
    "exports mod files, from a command prompt.\n"
    "\n"
    "To edit the craft in a window, double-click vellmora-editor.exe instead.\n"
    "\n"
    "To use this tool, open a command prompt or PowerShell in this folder\n"
    "(in Explorer: type cmd in the address bar and press Enter) and type, say:\n"
    "\n"
    "  vellmora-craft where                      where the game was found\n"
    "  vellmora-craft --find list                the craft of the game found\n"
    "  vellmora-craft --dir \"C:\\Games\\Vellmora\" list\n"
    "                                            the craft of the game in that folder\n"
    "  vellmora-craft --help                     every command\n"
    "\n"
    "Press any key to close this window.\n";

}  // namespace vellmora::cli
