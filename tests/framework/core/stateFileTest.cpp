/*
 * These tests cover saving framework states to a file and loading them back, including damaged
 * files, interrupted writes and a reload by a separate process. A file is a 4-byte version
 * followed by tagged chunks: "STA" carries records of state variables, and "APP" carries whatever
 * the caller's writer puts there. Expected and damaged bytes come from the StateFileBuild family
 * of helpers, which are independent of StateSave. The fixture starts the framework with one named
 * state and stops it after each test, and files live in a test folder. The process tests do their
 * own start and stop, because the parent must finish before its child begins.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "fwkDataFile.h"
#include "fwkState.h"
#include "platform.h"
#include "stateFileWriter.h"
#include "testSupport.h"

// Declared outside the unnamed namespace, because inside it the name would refer to a different
// variable from the C library's. It supplies the child process with the parent's environment.
extern char** environ;

namespace {

constexpr stateId gameState = 3;

// The raw write reports success with 1, and this turns it into the bool that chunk writers return.
bool writeBytes(rawFileId file, const std::string& bytes) {
  return DataFileRawWrite(file, bytes.data(), static_cast<int32_t>(bytes.size())) == 1;
}

// An "APP" writer that puts the given bytes there.
stateFileChunkProc appWriter(const std::string& bytes) {
  // Captures the bytes by copy, so the returned writer stays valid after the caller's temporary
  // string is gone.
  return [bytes](rawFileId file, const std::string&) { return writeBytes(file, bytes); };
}

// An "APP" reader that reads `size` bytes into `read` and says `accept`.
struct AppReader {
  int calls = 0;
  std::string read;
  std::string fileName;

  stateFileChunkProc proc(int32_t size, bool accept = true) {
    // The returned function points back to this object, so the AppReader must outlive the
    // StateLoad call that uses it.
    return [this, size, accept](rawFileId file, const std::string& name) {
      // Counted before the read, so a call shows up even when the read fails or the chunk is
      // refused.
      ++calls;
      fileName = name;
      read.assign(static_cast<size_t>(size), '\0');
      // A failed read leaves an empty string, which cannot be mistaken for a chunk of zero bytes.
      read.resize(DataFileRawRead(file, read.data(), size) == 1 ? read.size() : 0);
      return accept;
    };
  }
};

class StateFileTest : public testing::Test {
 protected:
  void SetUp() override {
    CoreStart();
    // The state needs an update function to be set up and a save name to be written at all. The
    // name is given as "Game" but appears in files as "GAME".
    ASSERT_TRUE(StateSetUpdate(gameState, [] {}));
    ASSERT_TRUE(StateSetSaveName(gameState, "Game"));
  }
  void TearDown() override { CoreStop(); }

  std::string path(const std::string& name) const { return folder.user() + name; }
  std::string log() const { return FileText(folder.dataFolder() + "results.log"); }

  // As a member it is created before SetUp and destroyed after TearDown, so the folder exists for
  // as long as the framework runs.
  TestFolder folder;
};

TEST_F(StateFileTest, SaveWritesVersionRecordsAndAppChunk) {
  ASSERT_TRUE(StateSetUpdate(4, [] {}));  // no save name: not written
  ASSERT_TRUE(StateSetUpdate(5, [] {}));
  ASSERT_TRUE(StateSetSaveName(5, "Options"));
  StateVariableSetBool(gameState, "flag", true);
  StateVariableSetInteger(gameState, "Count", -3);
  StateVariableSetString(gameState, "name", "Ann");
  StateVariableSetString(gameState, "empty", "");
  StateVariableSetInteger(4, "unsaved", 1);
  stateVar odd;  // a type the file cannot carry is left out of the record
  odd.name = "odd";
  odd.type = 9;
  StateVariableSet(gameState, odd);
  ASSERT_TRUE(StateSave(path("a.sav"), appWriter("hello")));
  // Names are expected in upper case and variables in the order they were set. A state with a save
  // name but no variables still gets its own record, as "OPTIONS" shows.
  std::string expected = StateFileBuild({
      StateFileChunk("STA", StateFileRecord("GAME", {StateFileBool("FLAG", 1), StateFileInteger("COUNT", -3),
                                                     StateFileString("NAME", "Ann"), StateFileString("EMPTY", "")}) +
                                StateFileRecord("OPTIONS", {})),
      StateFileChunk("APP", "hello"),
  });
  EXPECT_EQ(FileText(path("a.sav")), expected);
  // The save writes to a neighbouring .tmp file, which must be gone once the target is in place.
  EXPECT_FALSE(folder.exists("user/a.sav.tmp"));
}

TEST_F(StateFileTest, NoSaveNamesGiveAnEmptyStaChunk) {
  // Removes the state that SetUp made. Without states or a writer, both chunks are still written,
  // each with length 0.
  StateFreeAll();
  ASSERT_TRUE(StateSave(path("b.sav"), nullptr));
  EXPECT_EQ(FileText(path("b.sav")), StateFileBuild({StateFileChunk("STA", ""), StateFileChunk("APP", "")}));
}

TEST_F(StateFileTest, RoundTripSetsOnTopAndCallsTheReader) {
  StateVariableSetBool(gameState, "yes", true);
  StateVariableSetBool(gameState, "no", false);
  StateVariableSetInteger(gameState, "min", INT32_MIN);
  StateVariableSetString(gameState, "empty", "");
  // The explicit length of 4 keeps the zero byte and what follows it; without it the string would
  // end after "a".
  StateVariableSetString(gameState, "text", std::string("a\0b\xff", 4));
  ASSERT_TRUE(StateSave(path("c.sav"), appWriter("payload")));
  // Everything saved is deleted first, so a value found later can only come from the file. Then
  // "min" is set to 5 to show that loading overwrites, and "kept" to show that a variable the file
  // does not mention survives.
  for (const char* name : {"yes", "no", "min", "empty", "text"}) StateVariableDelete(gameState, name);
  StateVariableSetInteger(gameState, "kept", 9);
  StateVariableSetInteger(gameState, "min", 5);
  StateSetTime(gameState, 1234);
  AppReader reader;
  ASSERT_TRUE(StateLoad(path("c.sav"), reader.proc(7)));
  EXPECT_EQ(reader.calls, 1);
  EXPECT_EQ(reader.read, "payload");
  EXPECT_EQ(reader.fileName, path("c.sav"));
  EXPECT_TRUE(StateVariableGetBool(gameState, "yes"));
  // The type is checked along with the value, since a false result alone says little about whether
  // the variable was restored.
  EXPECT_EQ(StateVariableGet(gameState, "no").type, stateVarBoolean);
  EXPECT_FALSE(StateVariableGetBool(gameState, "no"));
  EXPECT_EQ(StateVariableGetInteger(gameState, "min"), INT32_MIN);
  EXPECT_EQ(StateVariableGet(gameState, "empty").type, stateVarString);
  EXPECT_EQ(StateVariableGetString(gameState, "empty"), "");
  EXPECT_EQ(StateVariableGetString(gameState, "text"), std::string("a\0b\xff", 4));
  EXPECT_EQ(StateVariableGetInteger(gameState, "kept"), 9);  // nothing is cleared
  EXPECT_EQ(StateGetTime(gameState), 1234u);                 // nor the clock restored
}

TEST_F(StateFileTest, LoadOfAMissingFileFails) {
  AppReader reader;
  EXPECT_FALSE(StateLoad(path("none.sav"), reader.proc(0)));
  EXPECT_EQ(reader.calls, 0);
  EXPECT_NE(log().find("Error: StateLoad - Unable to open file \"" + path("none.sav") + "\".\r\n"), std::string::npos);
}

// --- damaged and unusual files ---------------------------------------------

const std::string appContent = "app-data";

// Holds one variable of each type. The flag comes last, so taking its bytes off the end leaves two
// whole variables.
std::string goodRecord() {
  return StateFileRecord("GAME", {StateFileInteger("A", 1), StateFileString("B", "bee"), StateFileBool("C", 1)});
}

std::string goodFile() {
  return StateFileBuild({StateFileChunk("STA", goodRecord()), StateFileChunk("APP", appContent)});
}

// The result and the variables are checked separately because a load is not undone when it fails:
// variables set before the damage stay set.
struct LoadCase {
  const char* what;
  std::string bytes;
  bool result;
  std::string variables;  // which of A, B, C are set afterwards
  int readerCalls;
};

std::vector<LoadCase> loadCases() {
  const std::string app = StateFileChunk("APP", appContent);
  const std::string sta = StateFileChunk("STA", goodRecord());
  const std::string a = StateFileInteger("A", 1);
  const std::string b = StateFileString("B", "bee");
  const std::string c = StateFileBool("C", 1);
  // A given length replaces the true one while the content stays as it is, so the chunk claims a
  // size it does not have. Without one, the real size is written.
  auto withSta = [&](const std::string& record, std::optional<int32_t> length = {}) {
    return StateFileBuild({StateFileChunk("STA", record, length), app});
  };
  // The record's variable count still says three although the third variable's bytes are gone, so
  // the reader has to stop at the end of the chunk.
  std::string cutRecord = goodRecord().substr(0, goodRecord().size() - c.size());
  // Two rules decide these rows. A chunk length that is negative or runs past the file fails the
  // load at that chunk. Damage inside a record only ends that record: earlier variables stay,
  // later ones are dropped, and the walk goes on to "APP" with the load still succeeding. For
  // example, type 7 in B leaves just A, because the reader cannot tell where an unknown value
  // ends. Unknown chunks are skipped.
  return {
      {"a good file", goodFile(), true, "ABC", 1},
      {"an empty file", "", false, "", 0},
      {"a version only", StateFileBuild({}), true, "", 0},
      {"the APP chunk missing", StateFileBuild({sta}), true, "ABC", 0},
      {"chunk length -7 (its own tag)", withSta(goodRecord(), -7), false, "", 0},
      {"chunk length -1", withSta(goodRecord(), -1), false, "", 0},
      {"chunk length INT_MIN", withSta(goodRecord(), INT32_MIN), false, "", 0},
      {"chunk length INT_MAX", withSta(goodRecord(), INT32_MAX), false, "", 0},
      {"APP length one past the end",
       StateFileBuild({sta, StateFileChunk("APP", appContent, static_cast<int32_t>(appContent.size()) + 1)}), false,
       "ABC", 0},
      {"a foreign chunk between", StateFileBuild({sta, StateFileChunk("XYZ", "junk"), app}), true, "ABC", 1},
      {"a foreign chunk of length -1", StateFileBuild({sta, StateFileChunk("XYZ", "", -1), app}), false, "ABC", 0},
      {"an empty STA chunk", withSta(""), true, "", 1},
      {"a huge variable count", withSta(StateFileRecord("GAME", {a, b}, INT32_MAX)), true, "AB", 1},
      {"a negative variable count", withSta(StateFileRecord("GAME", {a, b}, -1)), true, "", 1},
      {"a huge state name length",
       withSta(ByteWriter().i32(100).i32(INT32_MAX).bytes("GAME").i32(1).bytes(a).data()), true, "", 1},
      {"a negative state name length", withSta(ByteWriter().i32(100).i32(-4).bytes("GAME").i32(1).bytes(a).data()),
       true, "", 1},
      {"a huge variable name length",
       withSta(StateFileRecord("GAME", {a, ByteWriter().i32(0x7FFFFFF0).bytes("B").u8(2).i32(3).data(), c})), true,
       "A", 1},
      {"a huge string value length",
       withSta(StateFileRecord("GAME", {a, StateFileVariable("B", 3, ByteWriter().i32(INT32_MAX).data()), c})), true,
       "A", 1},
      {"a negative string value length",
       withSta(StateFileRecord("GAME", {a, StateFileVariable("B", 3, ByteWriter().i32(-3).bytes("bee").data()), c})),
       true, "A", 1},
      {"an unknown variable type 7",
       withSta(StateFileRecord("GAME", {a, StateFileVariable("B", 7, ByteWriter().str("bee").data()), c})), true, "A",
       1},
      {"a variable type 0", withSta(StateFileRecord("GAME", {a, StateFileVariable("B", 0, ""), c})), true, "A", 1},
      {"a record cut by its chunk's end", withSta(cutRecord), true, "AB", 1},
      {"a record length that is not examined", withSta(StateFileRecord("GAME", {a, b, c}, {}, -99)), true, "ABC", 1},
      {"a record for no state", withSta(StateFileRecord("NOBODY", {a, b, c})), true, "", 1},
      {"a second record is not read", withSta(StateFileRecord("NOBODY", {a}) + goodRecord()), true, "", 1},
      {"a state name in another case", withSta(StateFileRecord("game", {a})), true, "A", 1},
  };
}

std::string variablesSet() {
  std::string set;
  // Builds the letters in a fixed order, so the result compares directly with the expected text
  // whatever order the variables were set in.
  for (const char* name : {"A", "B", "C"})
    if (StateVariableExists(gameState, name)) set += name;
  return set;
}

TEST_F(StateFileTest, DamagedAndUnusualFiles) {
  for (const LoadCase& c : loadCases()) {
    // Loading adds to what is already set, so leftovers from the previous row would otherwise
    // count as read.
    for (const char* name : {"A", "B", "C"}) StateVariableDelete(gameState, name);
    folder.write("user/case.sav", c.bytes);
    AppReader reader;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(StateLoad(path("case.sav"), reader.proc(static_cast<int32_t>(appContent.size()))), c.result) << c.what;
    // A chunk header is 7 bytes, a 3-letter tag and a 4-byte length. A length of -7 would lead
    // back to the same header and could repeat without end, and a huge count could run for a very
    // long time. The limit catches both.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.what;
    EXPECT_EQ(variablesSet(), c.variables) << c.what;
    EXPECT_EQ(reader.calls, c.readerCalls) << c.what;
    // When the reader was not called there is no content to compare; the count above has already
    // settled that case.
    if (reader.calls) {
      EXPECT_EQ(reader.read, appContent) << c.what;
    }
  }
}

TEST_F(StateFileTest, ValuesOfAGoodFile) {
  folder.write("user/good.sav",
               StateFileBuild({StateFileChunk("STA", StateFileRecord("GAME", {StateFileInteger("I", -77),
                                                                              StateFileString("S", "text"),
                                                                              StateFileBool("ONE", 1),
                                                                              StateFileBool("TWO", 2)}))}));
  ASSERT_TRUE(StateLoad(path("good.sav"), nullptr));
  // The file holds "I" and the lookup uses "i", so variable names match regardless of case.
  EXPECT_EQ(StateVariableGetInteger(gameState, "i"), -77);
  EXPECT_EQ(StateVariableGetString(gameState, "s"), "text");
  EXPECT_TRUE(StateVariableGetBool(gameState, "one"));
  EXPECT_EQ(StateVariableGet(gameState, "two").type, stateVarBoolean);
  EXPECT_FALSE(StateVariableGetBool(gameState, "two"));  // true only when the byte is 1
}

// Every cut of a good file fails, except cuts at a chunk boundary, which are
// well-formed files with fewer chunks.
TEST_F(StateFileTest, TruncatedAtEveryByte) {
  const std::string good = goodFile();
  // The 4 is the version in front of the first chunk, so this is the offset just past the whole
  // "STA" chunk.
  const size_t staEnd = 4 + StateFileChunk("STA", goodRecord()).size();
  for (size_t cut = 0; cut < good.size(); ++cut) {
    for (const char* name : {"A", "B", "C"}) StateVariableDelete(gameState, name);
    folder.write("user/cut.sav", good.substr(0, cut));
    AppReader reader;
    // A cut at 4 leaves only the version, and one at staEnd leaves the version and a complete
    // "STA" chunk. Both load without error.
    bool boundary = cut == 4 || cut == staEnd;
    EXPECT_EQ(StateLoad(path("cut.sav"), reader.proc(static_cast<int32_t>(appContent.size()))), boundary)
        << "cut at " << cut;
    // Even with a single byte missing from "APP" the reader is not called, so a chunk's length is
    // checked against the file before its content is handed out.
    EXPECT_EQ(reader.calls, 0) << "cut at " << cut;
    // From staEnd on, the variables are set although most of these loads fail, since "STA" is
    // handled before the damage in "APP" is reached.
    EXPECT_EQ(variablesSet(), cut >= staEnd ? "ABC" : "") << "cut at " << cut;
  }
  EXPECT_NE(log().find("Error: StateLoad - The file \"" + path("cut.sav") + "\" is damaged.\r\n"), std::string::npos);
}

TEST_F(StateFileTest, ARefusedAppChunkFailsTheLoad) {
  folder.write("user/refused.sav", goodFile());
  AppReader reader;
  // The reader takes no bytes and returns false, so only its answer can make the load fail.
  EXPECT_FALSE(StateLoad(path("refused.sav"), reader.proc(0, false)));
  EXPECT_EQ(reader.calls, 1);
  EXPECT_EQ(variablesSet(), "ABC");  // the "STA" variables read before it stay set
}

TEST_F(StateFileTest, WalkerVisitsEachChunkWithItsBounds) {
  std::string bytes = StateFileBuild({StateFileChunk("STA", "12345"), StateFileChunk("XYZ", ""),
                                      StateFileChunk("APP", ByteWriter().u8(9).i32(-2).str("ok").data())});
  folder.write("user/walk.sav", bytes);
  rawFileId file = DataFileRawOpen(path("walk.sav"));
  ASSERT_NE(file, 0);
  std::vector<std::string> seen;
  stateFileWalkResult result = StateFileWalk(file, [&](const stateFileChunk& chunk) {
    seen.push_back(chunk.tag + " " + std::to_string(chunk.start) + ".." + std::to_string(chunk.end));
    if (chunk.tag == "STA") {
      uint8_t byte = 0;
      // Leaves four of the five bytes unread. The walk must still find the next chunk, so it goes
      // by the chunk's end and not by where the callback stopped reading.
      EXPECT_TRUE(StateFileReadU8(chunk, byte));  // reads only part of it
      EXPECT_EQ(byte, '1');
    }
    if (chunk.tag == "APP") {
      uint8_t u8 = 0;
      int32_t i32 = 0;
      std::string text;
      EXPECT_TRUE(StateFileReadU8(chunk, u8));
      EXPECT_TRUE(StateFileReadI32(chunk, i32));
      EXPECT_TRUE(StateFileReadString(chunk, text));
      EXPECT_EQ(u8, 9);
      EXPECT_EQ(i32, -2);
      EXPECT_EQ(text, "ok");
      EXPECT_FALSE(StateFileReadU8(chunk, u8));  // the chunk has ended
      char none[1];
      // A negative size is refused before anything is copied into the one-byte buffer.
      EXPECT_FALSE(StateFileReadBytes(chunk, none, -1));
    }
    return true;
  });
  EXPECT_EQ(result, stateFileWalkResult::Done);
  // Each header takes 7 bytes. After the 4-byte version, "STA" starts at 11 and its 5 bytes end at
  // 16; the empty "XYZ" sits at 23; "APP" starts at 30 and holds 1 + 4 + 4 + 2 = 11 bytes, ending
  // at 41.
  EXPECT_EQ(seen, (std::vector<std::string>{"STA 11..16", "XYZ 23..23", "APP 30..41"}));
  // The file is still open and at the end of the first walk, so StateFileWalk must go back to the
  // beginning itself to reach "XYZ" again. A callback that returns false ends the walk as Stopped.
  EXPECT_EQ(StateFileWalk(file, [](const stateFileChunk& chunk) { return chunk.tag != "XYZ"; }),
            stateFileWalkResult::Stopped);
  DataFileRawClose(file);
}

TEST_F(StateFileTest, ChunkReadsStopAtTheChunkEnd) {
  // A string whose length fits the file but not its chunk.
  folder.write("user/inner.sav",
               StateFileBuild({StateFileChunk("APP", ByteWriter().i32(6).bytes("ab").data()), StateFileChunk("XYZ", "cdef")}));
  rawFileId file = DataFileRawOpen(path("inner.sav"));
  ASSERT_NE(file, 0);
  // Starts as true, so the check below fails if the callback never meets the "APP" chunk as well
  // as if the read wrongly succeeds.
  bool read = true;
  StateFileWalk(file, [&](const stateFileChunk& chunk) {
    std::string text;
    // The string claims 6 bytes but its chunk holds 2. The following chunk would supply enough
    // bytes, so only a check against the chunk's end can refuse this.
    if (chunk.tag == "APP") read = StateFileReadString(chunk, text);
    return true;
  });
  EXPECT_FALSE(read);
  DataFileRawClose(file);
}

// --- saving safely ----------------------------------------------------------

TEST_F(StateFileTest, AnInterruptedSaveLeavesThePreviousFile) {
  StateVariableSetInteger(gameState, "round", 1);
  ASSERT_TRUE(StateSave(path("slot.sav"), appWriter("first save")));
  const std::string previous = FileText(path("slot.sav"));
  StateVariableSetInteger(gameState, "round", 2);
  StateVariableSetString(gameState, "more", "a longer second save");
  StateVariablesSort(gameState);  // the reads below would sort them
  // An uninterrupted save of the same values to another file gives the exact bytes and size that
  // the loop below is measured against.
  ASSERT_TRUE(StateSave(path("size.sav"), appWriter("second save")));
  const int64_t fullSize = static_cast<int64_t>(FileText(path("size.sav")).size());
  // Every budget short of the bytes the save writes (its length patches
  // included) fails, however far the save got, and leaves the previous file.
  int64_t budget = 0;
  for (; budget < fullSize + 100; ++budget) {
    // The write limit surrounds the save alone. It is lifted with -1 before the checks, so later
    // writes by the test or the log are not affected.
    PlatformTestFailWritesAfter(budget);
    bool saved = StateSave(path("slot.sav"), appWriter("second save"));
    PlatformTestFailWritesAfter(-1);
    if (saved) break;
    EXPECT_EQ(FileText(path("slot.sav")), previous) << "after " << budget << " bytes";
    EXPECT_FALSE(folder.exists("user/slot.sav.tmp")) << "after " << budget << " bytes";
    // Once, halfway through, the surviving file is loaded in full. The variable is set to 0 first
    // so that the 1 must come from the file, and it goes back to 2 afterwards because the
    // remaining saves have to write the second version.
    if (budget == fullSize / 2) {
      StateVariableSetInteger(gameState, "round", 0);
      AppReader reader;
      ASSERT_TRUE(StateLoad(path("slot.sav"), reader.proc(10)));
      EXPECT_EQ(StateVariableGetInteger(gameState, "round"), 1);
      EXPECT_EQ(reader.read, "first save");
      StateVariableSetInteger(gameState, "round", 2);
    }
  }
  // The save cannot succeed with fewer bytes than the file holds. The upper bound shows that the
  // loop ended through a successful save and did not run out, and that patching the lengths costs
  // fewer than 100 extra bytes.
  EXPECT_GE(budget, fullSize);
  EXPECT_LT(budget, fullSize + 100);
  // With room for every byte the save replaced the file.
  EXPECT_EQ(FileText(path("slot.sav")), FileText(path("size.sav")));
}

TEST_F(StateFileTest, AFailingWriterLeavesThePreviousFile) {
  ASSERT_TRUE(StateSave(path("w.sav"), appWriter("old")));
  const std::string previous = FileText(path("w.sav"));
  StateVariableSetBool(gameState, "changed", true);
  // The writer's false makes the whole save fail. The temporary file is removed and the target is
  // never replaced, so the old content remains.
  EXPECT_FALSE(StateSave(path("w.sav"), [](rawFileId, const std::string&) { return false; }));
  EXPECT_EQ(FileText(path("w.sav")), previous);
  EXPECT_FALSE(folder.exists("user/w.sav.tmp"));
  EXPECT_NE(log().find("Error: StateSave - Unable to write file \"" + path("w.sav.tmp") + "\".\r\n"),
            std::string::npos);
}

TEST_F(StateFileTest, AFileThatCannotBeCreatedCallsNoWriter) {
  int calls = 0;
  // The parent folder does not exist, so creating the .tmp file fails first. The writer would
  // return true if called, which leaves the creation error as the only cause of failure.
  std::string target = folder.root() + "/no such folder/x.sav";
  EXPECT_FALSE(StateSave(target, [&](rawFileId, const std::string&) { return ++calls > 0; }));
  EXPECT_EQ(calls, 0);
  EXPECT_NE(log().find("Error: StateSave - Unable to create file \"" + target + ".tmp\".\r\n"), std::string::npos);
}

TEST_F(StateFileTest, TheWriterGetsTheTargetName) {
  std::string seen;
  ASSERT_TRUE(StateSave(path("named.sav"), [&](rawFileId, const std::string& name) {
    seen = name;
    return true;
  }));
  // The bytes go to the .tmp file, but the writer is told the final name.
  EXPECT_EQ(seen, path("named.sav"));
}

// --- a save read back by a fresh process ------------------------------------
//
// The parent saves, then starts this test program again to run only the
// disabled child case, which loads the file into a framework that has never
// seen it, checks the values and saves again; the two files must be the same
// bytes.

const char* const childInput = "PALLWICK_STATE_FILE_IN";
// The parent passes both paths through the environment, because the child's command line is read
// by the test library.
const char* const childOutput = "PALLWICK_STATE_FILE_OUT";

std::string appBlob() {
  std::string blob;
  // Since 37 is odd, the low byte runs through all 256 values before repeating (11, 48, 85 and so
  // on), so 1000 bytes contain every value. It is a fixed sequence, so the child can rebuild it
  // for comparison.
  for (int i = 0; i < 1000; ++i) blob += static_cast<char>((i * 37 + 11) & 0xFF);
  return blob;
}

// The "APP" chunk of this test: an int32 count and that many bytes.
bool writeBlob(rawFileId file, const std::string&) {
  std::string blob = appBlob();
  // The count goes first so that a reader knows how much to fetch; if writing it fails, the bytes
  // are not attempted.
  return DataFileRawWriteI32(file, static_cast<int32_t>(blob.size())) && writeBytes(file, blob);
}

struct SavedVariable {
  const char* name;
  stateVar value;
};

// Both processes call this, the parent to set the variables and the child to check them, so one
// list defines the expected content.
std::vector<SavedVariable> savedVariables() {
  // Fields that do not belong to the type are given as 0 or empty, because the child compares all
  // of them after loading.
  auto make = [](uint8_t type, uint8_t b, int32_t i, std::string s) {
    stateVar v;
    v.type = type;
    v.boolValue = b;
    v.intValue = i;
    v.stringValue = std::move(s);
    return v;
  };
  // The names are deliberately not in alphabetical order. The two files can match byte for byte
  // only if loading and saving keep the order in which the variables were set.
  return {
      {"ZULU", make(stateVarInteger, 0, INT32_MIN, "")},
      {"ALPHA", make(stateVarBoolean, 1, 0, "")},
      {"OFF", make(stateVarBoolean, 0, 0, "")},
      {"SCRIPT ROOM FILE", make(stateVarString, 0, 0, "Bin\\Rooms\\Hall\\hall.vmc")},
      {"EMPTY", make(stateVarString, 0, 0, "")},
      {"BYTES", make(stateVarString, 0, 0, std::string("\0\x01\xfe\xff", 4))},
      {"MAX", make(stateVarInteger, 0, INT32_MAX, "")},
  };
}

TEST(StateFileProcess, SaveLoadsInAFreshProcess) {
  TestFolder folder;
  CoreStart();
  ASSERT_TRUE(StateSetUpdate(gameState, [] {}));
  ASSERT_TRUE(StateSetSaveName(gameState, "Game"));
  for (const SavedVariable& v : savedVariables()) {
    stateVar variable = v.value;
    variable.name = v.name;
    StateVariableSet(gameState, variable);
  }
  std::string first = folder.user() + "first.sav";
  std::string second = folder.user() + "second.sav";
  ASSERT_TRUE(StateSave(first, writeBlob));
  // Stopped before the child starts, so the saved file is all that carries the state across.
  CoreStop();

  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.push_back(*e);
  environment.push_back(std::string(childInput) + "=" + first);
  environment.push_back(std::string(childOutput) + "=" + second);
  std::vector<char*> envp;
  // Pointers are taken in a second pass, once the vector is complete. Adding another string could
  // move the earlier ones and leave their pointers dangling.
  for (std::string& e : environment) envp.push_back(e.data());
  // posix_spawn finds the end of the list by its null pointer; argv below ends the same way.
  envp.push_back(nullptr);
  // On Linux this link names the running program, so the child is the same test binary wherever it
  // was built. The arguments are kept in std::string objects because argv needs writable
  // characters.
  std::string program = "/proc/self/exe";
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::string filter = "--gtest_filter=StateFileProcess.DISABLED_LoadAndSaveAgain";
  char* argv[] = {program.data(), disabled.data(), filter.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status is meaningful only if the child ended normally and was not killed by a signal.
  // The test library exits with a non-zero status when a check fails, so 0 means the child's
  // checks held.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string original = FileText(first);
  // Two empty texts would also compare equal, so the first file must be shown to have content.
  EXPECT_FALSE(original.empty());
  EXPECT_EQ(FileText(second), original);
}

TEST(StateFileProcess, DISABLED_LoadAndSaveAgain) {
  const char* input = std::getenv(childInput);
  const char* output = std::getenv(childOutput);
  // Skips when disabled tests are run directly, since only the parent supplies the two paths.
  if (!input || !output) GTEST_SKIP() << "run by SaveLoadsInAFreshProcess";
  TestFolder folder;
  CoreStart();
  ASSERT_TRUE(StateSetUpdate(gameState, [] {}));
  // The name must match the parent's, because a record is assigned to a state by its save name.
  ASSERT_TRUE(StateSetSaveName(gameState, "Game"));
  std::string blob;
  ASSERT_TRUE(StateLoad(input, [&](rawFileId file, const std::string&) {
    int32_t size = 0;
    // The count is checked before it is used as a buffer size. Anything negative or larger than
    // the whole file is refused, which fails the load.
    if (!DataFileRawReadI32(file, size) || size < 0 || size > DataFileRawGetSize(file)) return false;
    blob.assign(static_cast<size_t>(size), '\0');
    return DataFileRawRead(file, blob.data(), size) == 1;
  }));
  EXPECT_EQ(blob, appBlob());
  // Saved before any get, which would sort the variables.
  ASSERT_TRUE(StateSave(output, [&](rawFileId file, const std::string&) {
    return DataFileRawWriteI32(file, static_cast<int32_t>(blob.size())) && writeBytes(file, blob);
  }));
  for (const SavedVariable& v : savedVariables()) {
    stateVar loaded = StateVariableGet(gameState, v.name);
    EXPECT_EQ(loaded.type, v.value.type) << v.name;
    EXPECT_EQ(loaded.boolValue, v.value.boolValue) << v.name;
    EXPECT_EQ(loaded.intValue, v.value.intValue) << v.name;
    EXPECT_EQ(loaded.stringValue, v.value.stringValue) << v.name;
  }
  // The loop finds variables that are missing or wrong; the count finds extra ones.
  EXPECT_EQ(StateVariableCount(gameState), static_cast<int32_t>(savedVariables().size()));
  CoreStop();
}

}  // namespace
