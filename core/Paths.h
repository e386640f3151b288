#pragma once
// Where the program lives and keeps its data, and its version. Re-entrant;
// any thread.

#include <string>

// The program's file version "a.b.c.d" when FileName names the program's own
// executable (compared by canonical path, so a symbolic link or a relative
// name counts), else "no version": other files carry no version here.
std::string GetFileVersion(const std::string& FileName);

// The folder of the running executable with a trailing "/"; empty when
// /proc/self/exe cannot be read (logged).
std::string AppDir();

// The data folder: $XDG_CONFIG_HOME (else $HOME/.config) + "/Lumivo v" + the
// program's version + "/". Every missing folder of that path is created with
// mode 0700. A failure to create is not reported: the file operations in the
// folder fail later and say so.
std::string GetDataFolder();
