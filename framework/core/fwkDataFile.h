// fwkDataFile: the read-only data-file layer, the raw file layer and the
// run-time library search.
//
// Data files: every loader asks for content by a relative name such as
// "Bin\Interface\Main\Scripts\mainmenu.vmc" and gets a dataFileId. Where the
// bytes come from is decided here, in this order:
//   1. patch resolution: the highest "PATCHnnnnnn" folder or archive prefix
//      that holds the name rewrites it to "PATCHnnnnnn\name";
//   2. a memory file preloaded under exactly that name;
//   3. an entry of a "*.kvp" archive beside the executable (archives sorted by
//      upper-cased name, the first that holds the entry wins; a binary search
//      over the upper-cased entry names finds it);
//   4. a loose file under the executable's folder, found whatever the case of
//      its path components.
// Archives and patches are scanned once at DataFileInit. Archive directories
// are checked against the archive's size as they are read: an entry that lies
// past the end is dropped, so no read or allocation ever trusts a size the
// file does not hold.
//
// Raw files: plain disk files by full path, buffered for reading, unbuffered
// for writing. Settings, saves, written images and map images go through them.
//
// Handles of both kinds are positive ids that only grow within a run; 0 means
// the open failed. Unknown or closed handles get the neutral result of each
// call. Nothing here logs errors: callers log their own.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "fwkUtilities.h"

using dataFileId = int32_t;
using rawFileId = int32_t;

void DataFileInit();
void DataFileFinal();

// --- data files ------------------------------------------------------------

dataFileId DataFileOpen(const std::string& name);
void DataFileClose(dataFileId handle);
void DataFileCloseAll();
int32_t DataFileRead(dataFileId handle, void* destination, int32_t count);
bool DataFileReadExact(dataFileId handle, void* destination, int32_t count);
std::string DataFileReadLine(dataFileId handle);
// 1 on success; 0 for an unknown handle, a failed seek or a negative position.
int32_t DataFileSeek(dataFileId handle, int32_t position);
int32_t DataFileGetPosition(dataFileId handle);
int32_t DataFileGetSize(dataFileId handle);
bool DataFileEOF(dataFileId handle);
bool DataFileExists(const std::string& name);
bool DataFileMemoryLoad(const std::string& name);
bool DataFileMemoryAdd(const std::string& name, const utilArrayByte& bytes);
// The same, taking the bytes over instead of copying them.
bool DataFileMemoryAdd(const std::string& name, utilArrayByte&& bytes);
void DataFileMemoryFree(const std::string& name);
bool DataFileFindSystem(const std::string& libraryName);
// Opens a name and reads it whole into bytes (what the file holds, even when
// a read stops early); false when it does not open.
bool DataFileReadWhole(const std::string& name, utilArrayByte& bytes);
bool DataFileIsAbsolutePath(const std::string& name);

// Little-endian values and length-prefixed strings (i32 byte count, then the
// bytes). A string whose length is negative or larger than what is left of the
// file fails without reading.
bool DataFileReadU8(dataFileId handle, uint8_t& value);
bool DataFileReadU16(dataFileId handle, uint16_t& value);
bool DataFileReadI32(dataFileId handle, int32_t& value);
bool DataFileReadU32(dataFileId handle, uint32_t& value);
bool DataFileReadFloat(dataFileId handle, float& value);
bool DataFileReadString(dataFileId handle, std::string& value);

// --- raw files -------------------------------------------------------------

rawFileId DataFileRawOpen(const std::string& path);
rawFileId DataFileRawCreate(const std::string& path);
int32_t DataFileRawRead(rawFileId handle, void* destination, int32_t count);
int32_t DataFileRawWrite(rawFileId handle, const void* source, int32_t count);
int32_t DataFileRawWriteLine(rawFileId handle, const std::string& text);
int32_t DataFileRawSeek(rawFileId handle, int32_t position);
int32_t DataFileRawGetPosition(rawFileId handle);
int32_t DataFileRawGetSize(rawFileId handle);
bool DataFileRawEOF(rawFileId handle);
void DataFileRawClose(rawFileId handle);
void DataFileRawCloseAll();
// Replacing a file without ever losing it: the writes go to a temporary file
// beside it (path + ".tmp"), and DataFileRawCommit closes that and, when every
// write went through, renames it over the file. When a write failed, or the
// rename does (the path is a folder, the disk is full), the temporary is
// deleted, the file keeps its old contents and one error line is logged.
// Commit on a plain raw file only closes it. Both give false on a failure;
// DataFileRawClose on a replacing file drops it like a failed write.
rawFileId DataFileRawCreateReplacing(const std::string& path);
bool DataFileRawCommit(rawFileId handle);

bool DataFileRawReadU8(rawFileId handle, uint8_t& value);
bool DataFileRawReadI32(rawFileId handle, int32_t& value);
bool DataFileRawReadString(rawFileId handle, std::string& value);
bool DataFileRawWriteU8(rawFileId handle, uint8_t value);
bool DataFileRawWriteI32(rawFileId handle, int32_t value);
bool DataFileRawWriteString(rawFileId handle, const std::string& value);
