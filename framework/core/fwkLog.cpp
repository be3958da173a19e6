/*
 * Keeps one shared log state and writes each line by opening, appending to and closing the file.
 * LogWrite is the common path: prepare fixes folder, name and switches once and deletes the old
 * file, writeHeader creates the file with the start-up block, and appendLine then adds the text,
 * so that order matters. Error, trace and version lines all end in LogWrite. LogFinal makes the
 * state unprepared again, so a later write would repeat the set-up, deletion included.
 */
#include "fwkLog.h"

#include "fwkUtilities.h"
#include "platform.h"

namespace {

struct LogData {
  bool prepared = false;
  std::string folder;
  std::string fileName;
  std::string startText;
  bool headerWritten = false;
  bool versionHeaderWritten = false;
  bool traceOn = false;
  std::string indent;
};

LogData log;

// Says once, on standard error, that the log cannot be written: the log
// itself cannot carry that line.
void unwritable(const std::string& path) {
  // Lasts for the whole process: LogFinal resets the log state but not this flag.
  static bool told = false;
  if (told) return;
  told = true;
  PlatformErrorLine("Unable to write the log file \"" + path + "\".");
}

void appendLine(const std::string& path, const std::string& text, bool create) {
  int fd = create ? PlatformFileCreate(path) : PlatformFileOpenAppend(path);
  if (fd < 0) {
    unwritable(path);
    return;
  }
  // Escaping comes before the line end is added, so a CR or LF inside the text turns into visible
  // characters and cannot split the line.
  std::string line = LogEscape(text) + "\r\n";
  if (PlatformFileWrite(fd, line.data(), static_cast<int64_t>(line.size())) != static_cast<int64_t>(line.size()))
    unwritable(path);
  PlatformFileClose(fd);
}

// Folder, name, the deletion of the last run's file and the switches.
void prepare() {
  if (log.prepared) return;
  log.prepared = true;
  std::string desktop = UtilParamExists("-logToDesktop") ? UtilDesktopFolder() : "";
  log.folder = !desktop.empty() ? desktop : UtilUserDataFolder();
  log.fileName = "results.log";
  // Folder and name must be set by now, since LogFilePath merely joins them.
  PlatformDeleteFile(LogFilePath());
  log.headerWritten = false;
  // Taken here and not in writeHeader, so the block shows the set-up time even when the first line
  // comes much later.
  log.startText = PlatformDateText() + " at " + PlatformTimeText();
  log.versionHeaderWritten = false;
  log.traceOn = UtilParamExists("-trace");
  log.indent.clear();
}

void writeHeader() {
  if (log.headerWritten) return;
  log.headerWritten = true;  // even when the file cannot be made
  std::string path = LogFilePath();
  int fd = PlatformFileCreate(path);
  if (fd < 0) {
    unwritable(path);
    return;
  }
  std::string block = "Application \"" + LogEscape(PlatformExePath()) + "\" started on " + log.startText + "\r\n";
  block += "Parameters:\r\n";
  if (PlatformParams().empty()) block += "    (None)\r\n";
  for (const std::string& param : PlatformParams()) block += "    " + LogEscape(param) + "\r\n";
  PlatformFileWrite(fd, block.data(), static_cast<int64_t>(block.size()));
  PlatformFileClose(fd);
}

}  // namespace

std::string LogEscape(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and get escaped too; as unsigned
    // values they pass, which keeps UTF-8 text intact.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte != 0x7F) {
      out += ch;
      continue;
    }
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

void LogInit() {
  prepare();
  if (UtilParamExists("-startinfo")) writeHeader();
  LogVersion("fwkLog - Version 1.0");
  // The utilities sit below the log and cannot write their own line.
  LogVersion(UtilVersionBanner());
}

void LogFinal() { log = LogData{}; }

std::string LogFilePath() { return log.folder + log.fileName; }

void LogWrite(const std::string& text) {
  prepare();
  writeHeader();
  appendLine(LogFilePath(), log.indent + text, false);
}

void LogError(const std::string& text) { LogWrite("Error: " + text); }

void LogTrace(const std::string& text) {
  prepare();
  if (log.traceOn) LogWrite(text);
}

void LogTraceBegin(const std::string& name) {
  prepare();
  if (!log.traceOn) return;
  LogWrite(name + "Begin");
  log.indent += "  ";
}

void LogTraceEnd(const std::string& name) {
  prepare();
  if (!log.traceOn) return;
  // The indent shrinks before the line is written, so End stands level with its Begin. An End
  // without a Begin leaves an empty indent empty.
  if (log.indent.size() < 3) log.indent.clear();
  else log.indent.resize(log.indent.size() - 2);
  LogWrite(name + "End");
}

void LogVersion(const std::string& banner) {
  if (!UtilParamExists("-ver")) return;
  prepare();
  if (!log.versionHeaderWritten) {
    log.versionHeaderWritten = true;
    LogWrite("Framework Versions:");
  }
  LogWrite("    " + banner);
}

std::string LogWindowsError() {
  std::string text = PlatformLastErrorText();
  if (text.empty()) return "Unrecognized windows error code: " + std::to_string(PlatformLastErrorCode());
  return text;
}

std::string LogFileNameGet() { return log.fileName.empty() ? "results.log" : log.fileName; }

void LogFileNameSet(const std::string& name) {
  // Set up first; otherwise the next write would run prepare and put the default name back.
  prepare();
  log.fileName = name;
}

void LogFolderSet(const std::string& folder) {
  prepare();
  log.folder = UtilPathAddSlash(folder);
}
