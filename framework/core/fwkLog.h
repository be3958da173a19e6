// fwkLog: the program's one text log, "results.log".
//
// The file lives in the per-user data folder, or on the desktop with
// "-logToDesktop". It is deleted at every start; the first line logged (or
// "-startinfo" at once) writes a start-up block naming the executable, the
// date and time and the parameters. Each line is one open, append and close,
// so the log is complete up to the last line even after a crash.
//
// The log sets itself up on first use as well as in LogInit, so the lines of
// modules that start before it (the data-file layer's banner with "-ver")
// still reach the file.
#pragma once

#include <string>

void LogInit();
void LogFinal();

// Every line is written with its control characters (below 0x20, and 0x7F)
// as "\xNN", so that names read from damaged files cannot break or forge
// lines. When the log file cannot be written, standard error says so once.
void LogWrite(const std::string& text);
void LogError(const std::string& text);
void LogTrace(const std::string& text);
void LogTraceBegin(const std::string& name);
void LogTraceEnd(const std::string& name);
void LogVersion(const std::string& banner);
// The text with its control characters as "\xNN", as LogWrite writes it.
std::string LogEscape(const std::string& text);
// The system's text for the last error.
std::string LogWindowsError();
std::string LogFileNameGet();
void LogFileNameSet(const std::string& name);
void LogFolderSet(const std::string& folder);
// Folder + file name of the log, as written to.
std::string LogFilePath();
