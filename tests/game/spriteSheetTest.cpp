// Exposure sheets as the reader takes them: a table of sheets written by the
// sheet writer (versions, the repeat line, counts, points and their keys),
// the lines logged for the refused ones, and every truncation failing cleanly.
#include <gtest/gtest.h>

#include "UntSprite.h"
#include "spriteSheetWriter.h"
#include "testSupport.h"

namespace {

// Fixture giving each test its own folder and a core started before the body and stopped after it.
// The folder member is built before SetUp runs, so it is there when the core starts.
class SpriteSheets : public testing::Test {
 protected:
  void SetUp() override { CoreStart(); }
  void TearDown() override { CoreStop(); }
  // Reads the whole log again on each call. Tests that open several sheets note its size first and
  // search only what was added after that.
  std::string log() const { return FileText(folder.dataFolder() + "results.log"); }
  // Each call writes to the same path, so the expected messages can name one fixed sheet. The file
  // goes under game/ while Open gets the path relative to that folder, with backslashes.
  bool open(TSpriteAnimation& animation, const std::string& bytes) {
    folder.write("game/Bin/Agents/Test/Sheet.txt", bytes);
    return animation.Open("Bin\\Agents\\Test\\Sheet.txt");
  }
  TestFolder folder;
};

// The pictures F0.tga to F2.tga are not written by these tests, so Open has to succeed from the
// sheet text alone.
SheetSpec threeFrames() {
  SheetSpec spec;
  for (int i = 0; i < 3; ++i)
    spec.frames.push_back(SheetFramePoints("F" + std::to_string(i) + ".tga", {{"sprite", 10, 20}}));
  return spec;
}

TEST_F(SpriteSheets, VersionsRepeatLinesAndCounts) {
  // Two endings for the messages: the repeat errors go on after the quoted name, the others end
  // there with a full stop.
  const std::string name = "\"Bin\\Agents\\Test\\Sheet.txt\"", sheet = name + ".";
  // An empty frameCount leaves the sheet declaring its three real frames. A version that isn't a
  // number is refused, but a repeat value that isn't one reads as 0. With minor version 1 the
  // repeat line is required, its key matched in any case and reported in lower case.
  struct Case {
    std::string version, repeatLine, frameCount;
    bool opens;
    // Compared only for sheets that open; 0 is also the limit of a sheet without a repeat line.
    int32_t limit;
    std::string error;  // the line logged ("" when it opens)
  } cases[] = {
      {"1.0", "", "", true, 0, ""},
      {"0.0", "", "", true, 0, ""},
      {"-3.0", "", "", true, 0, ""},
      {"1.1", "repeat=2", "", true, 2, ""},
      {"1.1", "Repeat=-1", "", true, -1, ""},
      {"1.1", "REPEAT=x", "", true, 0, ""},
      {"2.0", "", "", false, 0, "Unsupported major version \"2\" in exposure sheet " + sheet},
      {"x.0", "", "", false, 0, "Unsupported major version \"x\" in exposure sheet " + sheet},
      {"1.2", "", "", false, 0, "Unsupported minor version \"2\" in exposure sheet " + sheet},
      {"1.", "", "", false, 0, "Unsupported minor version \"\" in exposure sheet " + sheet},
      {"10", "", "", false, 0, "No major/minor version separator in exposure sheet " + sheet},
      {"1.1", "Loop=2", "", false, 0, "Expected \"repeat\" in exposure sheet " + name + " but encountered \"loop\"."},
      {"1.1", "repeat2", "", false, 0, "Expected \"repeat\" in exposure sheet " + name + " but encountered \"\"."},
      {"1.0", "", "0", false, 0, "Invalid frame count \"0\" in exposure sheet " + sheet},
      {"1.0", "", "-2", false, 0, "Invalid frame count \"-2\" in exposure sheet " + sheet},
      {"1.0", "", "three", false, 0, "Invalid frame count \"three\" in exposure sheet " + sheet},
      // More frames than the file has bytes for: refused before any is made.
      {"1.0", "", "2000000000", false, 0, "Invalid frame count \"2000000000\" in exposure sheet " + sheet},
  };
  for (const Case& c : cases) {
    SheetSpec spec = threeFrames();
    spec.version = c.version;
    spec.repeatLine = c.repeatLine;
    spec.frameCount = c.frameCount;
    // A new animation for each row, so frames from an earlier sheet cannot satisfy or upset the
    // checks.
    TSpriteAnimation animation(true, 1);
    size_t mark = log().size();
    EXPECT_EQ(open(animation, SheetBuild(spec)), c.opens) << c.version << " " << c.repeatLine;
    std::string logged = log().substr(mark);
    if (c.opens) {
      EXPECT_EQ(animation.FrameCount(), 3);
      EXPECT_EQ(animation.RepeatLimit(), c.limit) << c.repeatLine;
      EXPECT_EQ(logged, "");
    } else {
      EXPECT_FALSE(animation.HasFrames());
      EXPECT_NE(logged.find("Error: TSpriteAnimation.Open - " + c.error + "\r\n"), std::string::npos)
          << c.version << " " << c.repeatLine << " " << c.frameCount << "\n" << logged;
    }
  }
  TSpriteAnimation missing(true, 1);
  EXPECT_FALSE(missing.Open("Bin\\Nothing.txt"));
  EXPECT_NE(log().find("Error: TSpriteAnimation.Open - Unable to open animation exposure sheet \"Bin\\Nothing.txt\".\r\n"),
            std::string::npos);
}

TEST_F(SpriteSheets, PointsKeysAndFrameFields) {
  SheetSpec spec;
  spec.frames.push_back({"Body.tga",
                         {{"sprite", "10,20"},
                          {"SPRITE", "1,2"},  // keys are case-sensitive: a named point
                          {"head", "5,6"},    // found under "HEAD"
                          {"HEAD", "7,8"},    // replaces it
                          {"prev", ",4"},     // no x: ignored
                          {"next", "9"},      // no ",": ignored
                          {"repeat", "3"},
                          {"audio", "step.wav"},
                          {"EYES", "a,-4"}},  // non-numbers read as 0
                         ""});
  // The -1 replaces the written property count. This block has to come last: its two property
  // lines stay unread, and a further block would be read starting from them.
  spec.frames.push_back({"Sub\\Two.tga", {{"prev", "-3,4"}, {"next", "11,12"}}, "-1"});  // no property lines
  ASSERT_EQ(spec.frames.size(), 2u);
  TSpriteAnimation animation(true, 1);
  ASSERT_TRUE(open(animation, SheetBuild(spec)));
  // The second block's count of -1 reads none of the lines written after it.
  ASSERT_EQ(animation.FrameCount(), 2);
  const TSpriteFrame* one = animation.Frame(0);
  // The picture's path is the sheet's own folder followed by the name in the block, subfolder
  // included.
  EXPECT_EQ(one->ImageFile(), "Bin\\Agents\\Test\\Body.tga");
  EXPECT_EQ(one->Anchor().x, 10);
  EXPECT_EQ(one->Anchor().y, 20);
  EXPECT_EQ(one->Prev().x, 0);
  EXPECT_EQ(one->Next().x, 0);
  EXPECT_EQ(one->Repeat(), 3);
  // SPRITE, HEAD and EYES. The lower-case head shares its entry with HEAD, and sprite, prev, next,
  // repeat and audio add no points.
  EXPECT_EQ(one->PointCount(), 3);
  // The lookup ignores case, so this finds the named point SPRITE at (1,2) and not the anchor at
  // (10,20).
  EXPECT_EQ(one->PointGet(one->PointFind("sprite")).x, 1);
  EXPECT_EQ(one->PointGet(one->PointFind("Head")).y, 8);
  EXPECT_EQ(one->PointGet(one->PointFind("EYES")).x, 0);
  EXPECT_EQ(one->PointGet(one->PointFind("EYES")).y, -4);
  EXPECT_EQ(one->PointFind("NONE"), -1);
  // An index past the last point gives a zero point.
  EXPECT_EQ(one->PointGet(7).x, 0);
  const TSpriteFrame* two = animation.Frame(1);
  EXPECT_EQ(two->ImageFile(), "Bin\\Agents\\Test\\Sub\\Two.tga");
  EXPECT_EQ(two->Prev().x, 0);  // the property count -1 reads no lines
  EXPECT_EQ(two->PointCount(), 0);
}

TEST_F(SpriteSheets, BadPropertyCountsFail) {
  const std::string sheet = "\"Bin\\Agents\\Test\\Sheet.txt\".";
  // Not a number, a number behind a space, and more lines than the sheet holds.
  for (const char* count : {"x", " 1", "99999"}) {
    SheetSpec spec = threeFrames();
    // The middle block is the bad one, so a good frame has been read before the failure and must
    // not remain in the animation.
    spec.frames[1].propertyCount = count;
    TSpriteAnimation animation(true, 1);
    size_t mark = log().size();
    EXPECT_FALSE(open(animation, SheetBuild(spec))) << count;
    EXPECT_FALSE(animation.HasFrames());
    EXPECT_NE(log().substr(mark).find("Error: TSpriteAnimation.Open - Invalid property count \"" +
                                      spec.frames[1].propertyCount + "\" in exposure sheet " + sheet),
              std::string::npos)
        << count;
  }
}

TEST_F(SpriteSheets, EveryTruncationFailsCleanly) {
  SheetSpec spec = threeFrames();
  spec.version = "1.1";
  spec.repeatLine = "repeat=2";
  spec.frames[2].properties.push_back({"prev", "1,2"});
  std::string whole = SheetBuild(spec);
  TSpriteAnimation animation(true, 1);
  // The uncut sheet has to open first, otherwise the failures below would prove nothing about the
  // cuts.
  ASSERT_TRUE(open(animation, whole));
  // Cut before each line after the first: every field missing fails the sheet.
  for (size_t cut : SheetLineStarts(whole)) {
    TSpriteAnimation cutShort(true, 1);
    EXPECT_FALSE(open(cutShort, whole.substr(0, cut))) << cut;
    EXPECT_FALSE(cutShort.HasFrames()) << cut;
  }
  // Any length at all is read without a fault (the sanitizers watch).
  for (size_t length = 0; length < whole.size(); ++length) {
    TSpriteAnimation any(true, 1);
    // The result is not checked, because a cut inside the last line can leave a sheet that still
    // reads as complete.
    open(any, whole.substr(0, length));
  }
  EXPECT_NE(log().find("Error: TSpriteAnimation.Open - Unexpected end of exposure sheet "
                       "\"Bin\\Agents\\Test\\Sheet.txt\".\r\n"),
            std::string::npos);
}

TEST_F(SpriteSheets, CutAndAppendFramesAndCopySettings) {
  SheetSpec spec;
  // Each anchor's x is the frame's original index, which lets the checks below tell which frames
  // moved.
  for (int i = 0; i < 5; ++i) spec.frames.push_back(SheetFramePoints(std::to_string(i) + ".tga", {{"sprite", i, 0}}));
  TSpriteAnimation animation(false, 1);
  ASSERT_TRUE(open(animation, SheetBuild(spec)));
  // Both arguments are indices and the range includes its last one. A reversed range, a negative
  // start or an end past index 4 cuts nothing, so all five frames are still there for the real
  // cut.
  EXPECT_TRUE(animation.CutFrames(3, 2).empty());
  EXPECT_TRUE(animation.CutFrames(-1, 2).empty());
  EXPECT_TRUE(animation.CutFrames(2, 5).empty());
  // Takes frames 1, 2 and 3 and closes the gap: frames 0 and 4 remain, so the old frame 4 is now
  // at index 1.
  TSpriteFrameList cut = animation.CutFrames(1, 3);
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[0]->Anchor().x, 1);
  EXPECT_EQ(animation.FrameCount(), 2);
  EXPECT_EQ(animation.Frame(1)->Anchor().x, 4);
  TSpriteAnimation copy(true, 1);
  copy.CopySettings(animation);
  // The list is moved in, so cut must not be read after this. The count of 3 below also shows that
  // CopySettings brought the sheet's name but none of the two remaining frames.
  copy.AppendFrames(std::move(cut));
  EXPECT_EQ(copy.SheetFile(), animation.SheetFile());
  EXPECT_EQ(copy.FrameCount(), 3);
  EXPECT_EQ(copy.Frame(2)->Anchor().x, 3);
}

}  // namespace
