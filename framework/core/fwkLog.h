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

void LogWrite(const std::string& text);
void LogError(const std::string& text);
void LogTrace(const std::string& text);
void LogTraceBegin(const std::string& name);
void LogTraceEnd(const std::string& name);
void LogVersion(const std::string& banner);
// The system's text for the last error.
std::string LogWindowsError();
std::string LogFileNameGet();
void LogFileNameSet(const std::string& name);
void LogFolderSet(const std::string& folder);
// Folder + file name of the log, as written to.
std::string LogFilePath();
