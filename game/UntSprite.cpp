/*
 * Reads animation exposure sheets into frames, plays them on the world clock and puts together a
 * game figure from several such animations. Opening a sheet stores only the frame descriptions; a
 * frame's model is opened when the frame is first shown. TSpriteBody::Update steps the running
 * action, the blink and the idle animation, and footsteps between frames go to the body's mover.
 * Render then hangs the head on the body frame and the eyes on the head, by matching the named
 * points HEAD and EYES. Scripts waiting for an animation are released through its action reference
 * when it ends, reaches a held frame, is replaced or is freed. Blinks and idles draw from one
 * random source shared by the bodies.
 */
#include "UntSprite.h"

#include <algorithm>
#include <cmath>

#include "fwkDataFile.h"
#include "fwkLog.h"
#include "fwkMath.h"
#include "fwkState.h"
#include "fwkUtilities.h"

namespace {

// Animations step at most this often.
constexpr uint32_t kStepInterval = 100;

// The lines the reader and the bodies log. Sheet lines end with the file
// between double quotes and a full stop.
const char* const kOpenFailed = "TSpriteAnimation.Open - Unable to open animation exposure sheet ";
const char* const kNoSeparator = "TSpriteAnimation.Open - No major/minor version separator in exposure sheet ";
const char* const kBadMajor = "TSpriteAnimation.Open - Unsupported major version ";
const char* const kBadMinor = "TSpriteAnimation.Open - Unsupported minor version ";
const char* const kInSheet = " in exposure sheet ";
const char* const kExpected = "TSpriteAnimation.Open - Expected \"repeat\" in exposure sheet ";
const char* const kEncountered = " but encountered ";
const char* const kBadFrameCount = "TSpriteAnimation.Open - Invalid frame count ";
const char* const kBadPropertyCount = "TSpriteAnimation.Open - Invalid property count ";
const char* const kSheetEnded = "TSpriteAnimation.Open - Unexpected end of exposure sheet ";
const char* const kFrameFailed = "TSpriteFrame.Load - Could not load frame: ";
const char* const kIndexRefused = " - Index out of range: ";

// Empty until WorldRandom first needs it or a source is set. Replacing it destroys the old one, so
// a reference from WorldRandom must not be kept.
std::unique_ptr<TWorldRandom> randomSource;

// Held within +-2^30, so that a huge scale or sheet value cannot overflow
// the sums it goes into; NaN gives 0.
int32_t roundEven(double value) { return MathRound(std::clamp(value, -1073741824.0, 1073741824.0)); }

bool validDirection(int32_t direction) { return direction >= 1 && direction <= spriteDirectionCount; }
// Directions count from 1 and slots from 0. Nothing is checked here: direction 0 would wrap to a
// huge index, so outside values have to pass validDirection first.
size_t slotOf(int32_t direction) { return static_cast<size_t>(direction - 1); }

// An integer where the format names one; other text reads as 0.
int32_t integerOr0(const std::string& text) {
  int32_t value = 0;
  return UtilStringToInt32(text, value) ? value : 0;
}

// "x,y": false when there is no "," or it comes first.
bool pointValue(const std::string& value, spriteXY& point) {
  size_t comma = value.find(',');
  if (comma == std::string::npos || comma == 0) return false;
  point = {integerOr0(value.substr(0, comma)), integerOr0(value.substr(comma + 1))};
  return true;
}

// Talk-head frame of each letter (the rest show frame 4).
int32_t lipFrame(char c) {
  // Only capitals are listed, so LipSync raises small letters before it asks.
  switch (c) {
    case 'A': case 'I': return 0;
    case 'O': return 1;
    case 'E': return 2;
    case 'U': return 3;
    case 'L': return 5;
    case 'Q': case 'W': return 6;
    case 'B': case 'M': case 'P': return 7;
    case 'F': case 'V': return 8;
    case ' ': return 9;
    default: return 4;
  }
}

}  // namespace

// --- time and chance ---------------------------------------------------------------

uint32_t WorldNow() { return StateGetTime(worldClockState); }

int32_t TWorldRandomMT::Below(int32_t count) {
  // The distribution needs a lower bound no greater than its upper one, which a count of 0 or less
  // would break. A count of 1 gives 0 without drawing, and Below(6) gives 0 to 5.
  if (count <= 1) return 0;
  return std::uniform_int_distribution<int32_t>(0, count - 1)(engine_);
}

TWorldRandom& WorldRandom() {
  if (!randomSource) randomSource = std::make_unique<TWorldRandomMT>(std::random_device{}());
  return *randomSource;
}

// Setting an empty pointer is allowed: the next WorldRandom call then makes a freshly seeded
// source.
void WorldRandomSet(std::unique_ptr<TWorldRandom> source) { randomSource = std::move(source); }

void WorldRandomSeed(uint32_t seed) { randomSource = std::make_unique<TWorldRandomMT>(seed); }

// --- exposure sheets ------------------------------------------------------------------

// Reads the lines of one sheet. Every line inside a frame block must exist:
// the end of the file there fails the sheet.
class TSpriteSheetReader {
 public:
  TSpriteSheetReader(dataFileId file, const std::string& name) : file_(file), name_(name) {}

  bool Line(std::string& line) {
    if (Ended()) return Fail(kSheetEnded + UtilQuoted(name_) + ".");
    line = DataFileReadLine(file_);
    return true;
  }
  // True at the end of the file, also when only the LF of the last CR LF is
  // left (the line reader drops it at the start of the next line).
  bool Ended() {
    int32_t left = BytesLeft();
    if (left <= 0) return true;
    if (left > 1) return false;
    // Looks at the last byte and seeks back, so the test does not use up a one-character last
    // line. After "5" CR LF has been read as a line, the LF alone may be left, and that counts as
    // the end.
    int32_t at = DataFileGetPosition(file_);
    char c = 0;
    bool lf = DataFileReadExact(file_, &c, 1) && c == '\n';
    DataFileSeek(file_, at);
    return lf;
  }
  int32_t BytesLeft() const { return DataFileGetSize(file_) - DataFileGetPosition(file_); }
  bool Fail(const std::string& line) {
    LogError(line);
    return false;
  }

  // A block is an image line, a property count and that many property lines. The image name is
  // taken relative to the sheet's folder.
  bool Block(TSpriteFrame& frame, const std::string& folder) {
    frame.Reset();
    std::string image, countText;
    if (!Line(image) || !Line(countText)) return false;
    frame.imageFile_ = folder + image;
    int32_t count = 0;
    // A property line takes at least one byte, so a count above the bytes left cannot be met. This
    // stops a wild number before the loop starts. A count below zero passes and reads no
    // properties.
    if (!UtilStringToInt32(countText, count) || count > BytesLeft())
      return Fail(kBadPropertyCount + UtilQuoted(countText) + kInSheet + UtilQuoted(name_) + ".");
    for (int32_t i = 0; i < count; ++i) {
      std::string property;
      if (!Line(property)) return false;
      Property(frame, property);
    }
    return true;
  }

 private:
  static void Property(TSpriteFrame& frame, const std::string& line) {
    // "sprite=32,90" sets the anchor, while "head=40,12" falls through to PointSet and becomes the
    // named point HEAD. A line without "=" is taken as a value with an empty key.
    size_t equals = line.find('=');
    std::string key = equals == std::string::npos ? std::string() : line.substr(0, equals);
    std::string value = equals == std::string::npos ? line : line.substr(equals + 1);
    if (key == "repeat") {
      frame.repeat_ = integerOr0(value);
      return;
    }
    // Left out before the point test, so that an audio value containing a comma does not turn into
    // a named point.
    if (key == "audio") return;
    spriteXY point;
    // A value that is no coordinate pair is passed over without an error, and the sheet goes on
    // loading.
    if (!pointValue(value, point)) return;
    if (key == "sprite") frame.anchor_ = point;
    else if (key == "prev") frame.prev_ = point;
    else if (key == "next") frame.next_ = point;
    else frame.PointSet(key, point.x, point.y);
  }

  dataFileId file_;
  // Held by reference: the string has to outlive the reader. Open passes the animation's own
  // sheetFile_, which it does not change while reading.
  const std::string& name_;
};

// --- frames ------------------------------------------------------------------------

TSpriteFrame::~TSpriteFrame() { Unload(); }

void TSpriteFrame::Reset() {
  Unload();
  imageFile_.clear();
  width_ = height_ = 0;
  prev_ = next_ = anchor_ = {};
  points_.clear();
  repeat_ = steps_ = 0;
}

bool TSpriteFrame::Load(int32_t x, int32_t y, bool anchorShift, float scale) {
  // A loaded frame is left just as it is: position and scale passed here count only when the model
  // is opened. Later changes reach it through SetPosition, Translate and Rescale.
  if (model_) return true;
  if (imageFile_.empty()) return false;
  model_ = ModelOpen(display_, imageFile_);
  if (!model_) {
    LogError(kFrameFailed + imageFile_);
    return false;
  }
  // The size is taken before scaling, so Width and Height are unscaled, and HitTest multiplies
  // them by the scale itself.
  width_ = roundEven(ModelGetSizeWidth(model_));
  height_ = roundEven(ModelGetSizeHeight(model_));
  // Moves the shape by minus the anchor, for example by -32,-90 for an anchor at 32,90, so the
  // anchor becomes the point that is placed and scaled about.
  if (anchorShift) ModelShift(model_, static_cast<float>(-anchor_.x), static_cast<float>(-anchor_.y), 0);
  // Stored after the shift and before the scale. Rescale returns to this shape, so it keeps the
  // anchor but drops the former scale.
  ModelOrigVertexStore(model_);
  ModelScale(model_, scale);
  ModelTranslate(model_, static_cast<float>(x), static_cast<float>(y), 0);
  return true;
}

// Only the model goes. Image name, points and size stay, so the frame can be loaded again and
// HitTest still has its measurements.
void TSpriteFrame::Unload() {
  if (model_) ModelDelete(model_);
  model_ = 0;
}

int32_t TSpriteFrame::PointFind(const std::string& name) const {
  // PointSet stores names in upper case, so the search disregards case.
  std::string upper = UtilUpperCase(name);
  for (size_t i = 0; i < points_.size(); ++i)
    if (points_[i].name == upper) return static_cast<int32_t>(i);
  return -1;
}

spriteXY TSpriteFrame::PointGet(int32_t index) const {
  // An index of -1 from PointFind also ends here and gives 0,0. A caller that must tell a missing
  // point from one at the origin has to test the index.
  if (index < 0 || index >= PointCount()) return {};
  const spritePoint& p = points_[static_cast<size_t>(index)];
  return {p.x, p.y};
}

void TSpriteFrame::PointSet(const std::string& name, int32_t x, int32_t y) {
  int32_t index = PointFind(name);
  // A name given twice keeps its first place in the list and takes the later coordinates.
  if (index >= 0) {
    points_[static_cast<size_t>(index)].x = x;
    points_[static_cast<size_t>(index)].y = y;
    return;
  }
  points_.push_back({UtilUpperCase(name), x, y});
}

void TSpriteFrame::GetPosition(double& x, double& y, double& z) {
  x = y = z = 0;
  if (model_) ModelGetPosition(model_, x, y, z);
}

void TSpriteFrame::SetPosition(float x, float y, float z) {
  if (model_) ModelSetPosition(model_, x, y, z);
}

void TSpriteFrame::SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  if (model_) ModelSetColor(model_, red, green, blue, alpha);
}

void TSpriteFrame::Render() {
  if (model_) ModelRender(model_);
}

void TSpriteFrame::Translate(float dx, float dy) {
  if (model_) ModelTranslate(model_, dx, dy, 0);
}

void TSpriteFrame::Rescale(float factor) {
  // The factor is absolute: the vertices go back to the stored shape first. Going from 0.5 to 2
  // therefore gives twice the original size, not the original size.
  if (model_ && ModelOrigVertexReset(model_)) ModelScale(model_, factor);
}

// --- animations ----------------------------------------------------------------------

void TSpriteAnimation::Reset() {
  lastStep_ = 0;
  // The reference is dropped here without being completed, so whoever might be waiting on it must
  // be released before Reset, as Open does. The display and the anchor shift survive a reset.
  action_ = ActionEmpty();
  sheetFile_.clear();
  FramesFree();
  keepLoaded_ = false;
  x_ = y_ = 0;
  repeatLimit_ = loopCount_ = 0;
  scale_ = 1.0f;
}

void TSpriteAnimation::FramesFree() {
  frames_.clear();
  // -1 stands before the first frame, so the next advance arrives at frame 0.
  index_ = -1;
}

bool TSpriteAnimation::Open(const std::string& sheetFile) {
  // The same sheet is not read again, and its index, step time and loop count stay where they
  // were. A caller that wants it from the beginning calls Restart.
  if (!sheetFile.empty() && sheetFile == sheetFile_ && HasFrames()) return true;
  ActionComplete(action_);
  Reset();
  sheetFile_ = sheetFile;
  const std::string& name = sheetFile_;
  dataFileId file = DataFileOpen(name);
  if (!file) {
    LogError(kOpenFailed + UtilQuoted(name) + ".");
    return false;
  }
  TSpriteSheetReader reader(file, name);
  // The common way out after the file is open: it closes the file and drops frames read so far.
  // The sheet name stays, but without frames the shortcut at the top does not apply, so a later
  // Open reads the file anew. An empty line means that the reader has logged the error already.
  auto fail = [&](const std::string& line) {
    if (!line.empty()) LogError(line);
    DataFileClose(file);
    FramesFree();
    return false;
  };

  std::string version = DataFileReadLine(file);
  size_t dot = version.find('.');
  if (dot == std::string::npos) return fail(kNoSeparator + UtilQuoted(name) + ".");
  std::string majorText = version.substr(0, dot), minorText = version.substr(dot + 1);
  int32_t major = 0, minor = 0;
  if (!UtilStringToInt32(majorText, major) || major > 1)
    return fail(kBadMajor + UtilQuoted(majorText) + kInSheet + UtilQuoted(name) + ".");
  if (!UtilStringToInt32(minorText, minor) || minor > 1)
    return fail(kBadMinor + UtilQuoted(minorText) + kInSheet + UtilQuoted(name) + ".");

  repeatLimit_ = loopCount_ = 0;
  // Version 1.1 has a "repeat=" line before the frame count, while 1.0 goes straight to the count.
  // A missing or unreadable limit is 0 and plays the sheet once, 3 plays it three times, and a
  // negative one loops without end.
  if (minor == 1) {
    std::string line = DataFileReadLine(file);
    size_t equals = line.find('=');
    std::string key = equals == std::string::npos ? std::string() : line.substr(0, equals);
    // The key is lowered first, so "Repeat=3" is accepted too.
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (key != "repeat") return fail(kExpected + UtilQuoted(name) + kEncountered + UtilQuoted(key) + ".");
    // The key can only be "repeat" if an "=" was found, so equals is a real position here.
    repeatLimit_ = integerOr0(line.substr(equals + 1));
  }

  std::string countText = DataFileReadLine(file);
  int32_t count = 0;
  // A frame block takes at least two bytes (an ended image line and a
  // count), so a count beyond half the bytes left cannot be true.
  if (!UtilStringToInt32(countText, count) || count < 1 || int64_t{count} * 2 > reader.BytesLeft())
    return fail(kBadFrameCount + UtilQuoted(countText) + kInSheet + UtilQuoted(name) + ".");

  const std::string folder = UtilFolderOf(name);
  for (int32_t i = 0; i < count; ++i) {
    // The frame is owned by the list before it is filled, so a failing block is freed along with
    // the others.
    frames_.push_back(std::make_unique<TSpriteFrame>(display_));
    if (!reader.Block(*frames_.back(), folder)) return fail("");
  }
  DataFileClose(file);
  return true;
}

TSpriteFrame* TSpriteAnimation::Frame(int32_t index) const {
  // Both resting places of the index, -1 before the start and the frame count past the end, give
  // no frame. CurrentFrame relies on this.
  if (index < 0 || index >= FrameCount()) return nullptr;
  return frames_[static_cast<size_t>(index)].get();
}

TSpriteFrame* TSpriteAnimation::CurrentFrame() const { return Frame(index_); }

bool TSpriteAnimation::LoadFrame(TSpriteFrame& frame) { return frame.Load(x_, y_, anchorShift_, scale_); }

// How far the figure must move so that frame k's prev point lands on the next point of the frame
// before. With next 50 and anchor 32 before, and prev 20 and anchor 30 after, dx is 18 - (-10) =
// 28; at scale 0.5 the step is 14.
spriteXY TSpriteAnimation::StepBetween(int32_t k) const {
  const TSpriteFrame* before = Frame(k - 1);
  const TSpriteFrame* after = Frame(k);
  if (!before || !after) return {};
  double dx = (before->Next().x - before->Anchor().x) - (after->Prev().x - after->Anchor().x);
  double dy = (before->Next().y - before->Anchor().y) - (after->Prev().y - after->Anchor().y);
  return {roundEven(scale_ * dx), roundEven(scale_ * dy)};
}

// Makes at most one step a call and returns true when the animation has run out. Time lost between
// calls is not made up.
bool TSpriteAnimation::Advance(int32_t owner, const spriteMover& mover) {
  uint32_t now = WorldNow();
  // A lastStep_ of 0 means not stepped yet and lets the first call through. After a step at 500
  // the next comes at 600 or later. The sum is made in 64 bits so that it cannot wrap near the top
  // of the 32-bit clock.
  if (lastStep_ != 0 && uint64_t{now} < uint64_t{lastStep_} + kStepInterval) return false;
  bool advance = true;
  if (TSpriteFrame* frame = CurrentFrame()) {
    advance = false;
    // A frame with repeat 3 counts 1, 2, 3 and is left on the third step, so it shows for three
    // intervals. Repeat 0 is left at the first step, just as repeat 1 is.
    if (frame->Repeat() > 0) frame->StepCountIncrement();
    if (frame->Repeat() < 0) {
      // A held frame: its first step completes the wait; it stays for ever.
      if (frame->StepCount() > 0) ActionComplete(action_);
      else frame->StepCountIncrement();
    } else if (frame->StepCount() >= frame->Repeat()) {
      if (!keepLoaded_) frame->Unload();
      // Cleared on leaving, so that the frame is held for its full time when the animation comes
      // round again.
      frame->StepCountSet(0);
      advance = true;
    }
  }
  bool finished = false;
  if (advance) {
    int32_t count = FrameCount();
    // Bounded before the increment, so an index past the end cannot keep climbing when calls
    // continue after the end or the frames have been freed.
    index_ = std::min(index_, count) + 1;
    if (index_ >= count) {
      if (repeatLimit_ > 0) ++loopCount_;
      // With a limit of 3 the first two ends count 1 and 2 and go back to frame 0; the third makes
      // 3 and finishes. With limit 0 the count stays 0, 0 < 0 fails, and the first end is the
      // last.
      if (repeatLimit_ < 0 || loopCount_ < repeatLimit_) {
        index_ = 0;
        for (auto& frame : frames_) frame->StepCountSet(0);
      }
    }
    if (TSpriteFrame* frame = CurrentFrame()) {
      // The result is not looked at: a frame whose model cannot be opened still takes its time and
      // its footstep, so the figure's path does not depend on the picture.
      LoadFrame(*frame);
      // Frame 0 has no frame before it to step from. Wrapping round to it therefore moves nobody.
      if (index_ > 0 && mover) {
        spriteXY step = StepBetween(index_);
        mover(owner, step.x, step.y);
      }
      // A held frame does not end by itself, so waiting scripts are released as soon as it
      // appears.
      if (frame->Repeat() < 0) ActionComplete(action_);
    } else {
      if (!keepLoaded_) FramesFree();
      finished = true;
      ActionComplete(action_);
    }
  }
  // 0 is kept for "not stepped yet", so a step made at time 0 is noted as 1.
  lastStep_ = now == 0 ? 1 : now;
  return finished;
}

bool TSpriteAnimation::SetFrame(int32_t index) {
  TSpriteFrame* frame = Frame(index);
  // The index changes only when the frame exists and its model is there; otherwise the former
  // frame stays current.
  if (!frame || !LoadFrame(*frame)) return false;
  index_ = index;
  return true;
}

// Steps by one without clock, repeat counts or mover. It may end one past the last frame, which
// WalkStep looks for and turns into frame 0.
void TSpriteAnimation::NextFrame() {
  if (index_ >= FrameCount()) return;
  ++index_;
  if (TSpriteFrame* frame = CurrentFrame()) LoadFrame(*frame);
}

void TSpriteAnimation::Restart() {
  index_ = -1;
  loopCount_ = 0;
  // Lets the next Advance step at once instead of waiting out the interval.
  lastStep_ = 0;
  for (auto& frame : frames_) frame->StepCountSet(0);
}

void TSpriteAnimation::SetPosition(int32_t x, int32_t y) {
  x_ = x;
  y_ = y;
  // Frames without a model ignore this; they get x_ and y_ from LoadFrame when they are opened.
  // That is why the position is stored as well as passed on.
  for (auto& frame : frames_) frame->SetPosition(static_cast<float>(x), static_cast<float>(y), -5);
}

void TSpriteAnimation::MoveBy(int32_t dx, int32_t dy) {
  x_ += dx;
  y_ += dy;
  for (auto& frame : frames_) frame->Translate(static_cast<float>(dx), static_cast<float>(dy));
}

void TSpriteAnimation::SetScale(float scale) {
  // 0 is refused, as it would collapse the shape to a point. The new scale is also stored for
  // frames that are loaded later.
  if (scale == scale_ || scale == 0) return;
  for (auto& frame : frames_) frame->Rescale(scale);
  scale_ = scale;
}

TSpriteFrameList TSpriteAnimation::CutFrames(int32_t first, int32_t last) {
  TSpriteFrameList cut;
  // A range that does not fit takes nothing and leaves the list whole. Cutting 1 to 0 from a
  // single-frame animation ends here too.
  if (first < 0 || first > last || last >= FrameCount()) return cut;
  auto begin = frames_.begin() + first, end = frames_.begin() + last + 1;
  cut.assign(std::make_move_iterator(begin), std::make_move_iterator(end));
  // The pointers have been moved out, so this removes only empty entries; the frames now belong to
  // the caller.
  frames_.erase(begin, end);
  return cut;
}

void TSpriteAnimation::AppendFrames(TSpriteFrameList frames) {
  for (auto& frame : frames) frames_.push_back(std::move(frame));
}

// Frames and the current index are not copied. HeadBuild uses this so that frames moved to another
// animation are later loaded at the same place and scale.
void TSpriteAnimation::CopySettings(const TSpriteAnimation& source) {
  lastStep_ = source.lastStep_;
  action_ = source.action_;
  sheetFile_ = source.sheetFile_;
  keepLoaded_ = source.keepLoaded_;
  x_ = source.x_;
  y_ = source.y_;
  repeatLimit_ = source.repeatLimit_;
  loopCount_ = source.loopCount_;
  scale_ = source.scale_;
  anchorShift_ = source.anchorShift_;
}

// --- bodies ------------------------------------------------------------------------

TSpriteBody::TSpriteBody(int32_t display) : stepTime_(WorldNow()), display_(display) {
  // Both times are drawn at once, so a new body waits before its first blink and idle. The draws
  // come from the shared source, so making a body or changing this order alters what a seeded run
  // draws next.
  BlinkSchedule();
  IdleSchedule();
}

TSpriteBody::~TSpriteBody() {
  // A body freed in the middle of an action releases whoever waits for it.
  if (action_) ActionComplete(action_->Action());
}

// Must run before state_ changes, since it looks for a running action. The action's frames stay
// for a later play.
void TSpriteBody::LeaveAction() {
  if (state_ == spriteStateAction && action_) ActionComplete(action_->Action());
}

template <typename Visit>
void TSpriteBody::ForEachAnimation(Visit visit) {
  auto one = [&](animationSlot& slot) {
    if (slot) visit(*slot);
  };
  // Move and SetScale reach the animations through this walk. A new kind of slot has to be added
  // here, or its animation would stay behind when the body moves or is resized.
  for (int32_t d = 0; d < spriteDirectionCount; ++d) {
    one(stand_[d]);
    one(walk_[d]);
    one(talk_[d]);
    for (moodEntry& entry : moods_[d]) {
      one(entry.head);
      one(entry.eyesOpen);
      one(entry.eyesBlink);
    }
    for (animationSlot& idle : idles_[d]) one(idle);
  }
  one(action_);
  one(specialHead_);
  one(specialTalk_);
}

void TSpriteBody::Move(int32_t dx, int32_t dy) {
  x_ += dx;
  y_ += dy;
  ForEachAnimation([&](TSpriteAnimation& animation) { animation.MoveBy(dx, dy); });
}

void TSpriteBody::SetScale(float scale) {
  if (scale == scale_ || scale == 0) return;
  ForEachAnimation([&](TSpriteAnimation& animation) { animation.SetScale(scale); });
  scale_ = scale;
}

bool TSpriteBody::OpenInto(animationSlot& slot, bool anchorShift, const std::string& file) {
  if (!slot) slot = std::make_unique<TSpriteAnimation>(anchorShift, display_);
  if (!slot->Open(file)) {
    // A failed open empties the slot, so an animation that was there before is gone as well.
    slot.reset();
    return false;
  }
  // Set after Open, because reading a new sheet resets these three values.
  slot->SetKeepLoaded(true);
  slot->SetScale(scale_);
  slot->SetPosition(x_, y_);
  return true;
}

bool TSpriteBody::AnimationStandOpen(int32_t direction, const std::string& file) {
  if (!validDirection(direction)) return false;
  animationSlot& slot = stand_[slotOf(direction)];
  if (!OpenInto(slot, true, file)) return false;
  // The direction the body stands in is shown straight away; the others get their first frame from
  // SetDirection.
  if (direction == standDirection_) slot->SetFrame(0);
  return true;
}

bool TSpriteBody::AnimationWalkOpen(int32_t direction, const std::string& file) {
  if (!validDirection(direction)) return false;
  return OpenInto(walk_[slotOf(direction)], true, file);
}

bool TSpriteBody::AnimationIdleOpen(int32_t direction, int32_t index, const std::string& file) {
  if (!validDirection(direction) || index < 0) return false;
  std::vector<animationSlot>& list = idles_[slotOf(direction)];
  // New entries may leave a gap, but no larger than the margin, so a wild index cannot allocate a
  // huge list. Gap slots stay empty, and playback tests for that.
  if (index > static_cast<int32_t>(list.size()) + spriteIndexMargin) {
    LogError("TSpriteBody.AnimationIdleOpen" + std::string(kIndexRefused) + std::to_string(index) + ".");
    return false;
  }
  if (static_cast<int32_t>(list.size()) < index + 1) list.resize(static_cast<size_t>(index) + 1);
  return OpenInto(list[static_cast<size_t>(index)], true, file);
}

void TSpriteBody::AnimationIdlesClear() {
  for (auto& list : idles_) list.clear();
  // The idle being played no longer exists, so the body goes back to standing.
  if (state_ == spriteStateIdle) state_ = spriteStateStand;
}

// Splits one sheet: frame 0 stays as the silent head and the rest become the talk animation,
// counted from 0 again. A sheet of 11 frames gives talk frames 0 to 9, the range lipFrame uses.
bool TSpriteBody::HeadBuild(animationSlot& head, animationSlot& talk, const std::string& file) {
  // Needed for correctness, not just speed. The head already built has one frame left, so running
  // the split again would empty the talk animation and find nothing to put back.
  if (head && head->HasFrames() && UtilUpperCase(head->SheetFile()) == UtilUpperCase(file)) return true;
  if (!OpenInto(head, false, file)) return false;
  head->SetFrame(0);
  if (talk) talk->FramesFree();
  else talk = std::make_unique<TSpriteAnimation>(false, display_);
  talk->CopySettings(*head);
  talk->AppendFrames(head->CutFrames(1, head->FrameCount() - 1));
  talk->SetFrame(0);
  return true;
}

bool TSpriteBody::AnimationHeadOpen(int32_t direction, const std::string& file) {
  if (!validDirection(direction)) return false;
  std::vector<moodEntry>& moods = moods_[slotOf(direction)];
  // Head sheets go to mood 0, which is the mood SetDirection returns to.
  if (moods.empty()) moods.resize(1);
  return HeadBuild(moods[0].head, talk_[slotOf(direction)], file);
}

bool TSpriteBody::AnimationSpecialHeadOpen(const std::string& file) {
  return HeadBuild(specialHead_, specialTalk_, file);
}

bool TSpriteBody::MoodGrow(int32_t direction, int32_t mood, const char* routine) {
  if (!validDirection(direction) || mood < 0) return false;
  std::vector<moodEntry>& moods = moods_[slotOf(direction)];
  if (mood > static_cast<int32_t>(moods.size()) + spriteIndexMargin) {
    LogError(routine + std::string(kIndexRefused) + std::to_string(mood) + ".");
    return false;
  }
  if (static_cast<int32_t>(moods.size()) < mood + 1) moods.resize(static_cast<size_t>(mood) + 1);
  return true;
}

bool TSpriteBody::EyesOpen(int32_t direction, int32_t mood, bool blink, const std::string& file) {
  if (!MoodGrow(direction, mood,
                blink ? "TSpriteBody.AnimationEyesBlinkOpen" : "TSpriteBody.AnimationEyesOpenOpen"))
    return false;
  // Taken after MoodGrow, since growing the list may move its entries.
  moodEntry& entry = moods_[slotOf(direction)][static_cast<size_t>(mood)];
  animationSlot& slot = blink ? entry.eyesBlink : entry.eyesOpen;
  if (!OpenInto(slot, false, file)) return false;
  slot->SetFrame(0);
  return true;
}

bool TSpriteBody::AnimationEyesOpenOpen(int32_t direction, int32_t mood, const std::string& file) {
  return EyesOpen(direction, mood, false, file);
}

bool TSpriteBody::AnimationEyesBlinkOpen(int32_t direction, int32_t mood, const std::string& file) {
  return EyesOpen(direction, mood, true, file);
}

bool TSpriteBody::SetMood(int32_t mood) {
  if (mood < 0) return false;
  const std::vector<moodEntry>& moods = moods_[slotOf(headDirection_)];
  // A mood just beyond the list is accepted, within the margin. Until an entry exists for it,
  // CurrentMood gives nothing and no head or eyes are found for standing or walking.
  if (mood > static_cast<int32_t>(moods.size()) + spriteIndexMargin) {
    LogError("TSpriteBody.SetMood" + std::string(kIndexRefused) + std::to_string(mood) + ".");
    return false;
  }
  mood_ = mood;
  return true;
}

bool TSpriteBody::SetDirection(int32_t direction) {
  if (!validDirection(direction) || !stand_[slotOf(direction)]) return false;
  LeaveAction();
  standDirection_ = direction;
  state_ = spriteStateStand;
  stand_[slotOf(direction)]->SetFrame(0);
  std::vector<moodEntry>& moods = moods_[slotOf(direction)];
  // The head turns only if there is one for this direction; otherwise it goes on facing as before.
  // headDirection_ is set before SetMood, which checks the mood against the list of that
  // direction.
  if (!moods.empty() && moods[0].head) {
    moods[0].head->SetFrame(0);
    headDirection_ = direction;
    SetMood(0);
  }
  return true;
}

bool TSpriteBody::FacesLeft() const { return headDirection_ == 1 || headDirection_ == 7 || headDirection_ == 8; }

// The queued direction overrides the one given to the next Stand, once. spriteDirectionNone clears
// it, and a direction without a stand animation leaves the queue as it was.
void TSpriteBody::SetDirectionNext(int32_t direction) {
  if (direction == spriteDirectionNone) queuedDirection_ = spriteDirectionNone;
  else if (validDirection(direction) && stand_[slotOf(direction)]) queuedDirection_ = direction;
}

void TSpriteBody::Stand(int32_t direction) {
  SetDirection(queuedDirection_ != spriteDirectionNone ? queuedDirection_ : direction);
  queuedDirection_ = spriteDirectionNone;
}

void TSpriteBody::SetWalkDirection(int32_t direction) {
  if (!validDirection(direction) || !walk_[slotOf(direction)]) return;
  // Asking again for the walk already under way must not restart it, or repeated calls would hold
  // the stride at frame 0.
  if (state_ == spriteStateWalk && walkDirection_ == direction) return;
  LeaveAction();
  walkDirection_ = direction;
  state_ = spriteStateWalk;
  walk_[slotOf(direction)]->SetFrame(0);
}

void TSpriteBody::WalkStep() {
  TSpriteAnimation* walk = WalkAnimation(walkDirection_);
  if (!walk) return;
  walk->NextFrame();
  if (walk->IsPastEnd()) walk->SetFrame(0);
}

spriteXY TSpriteBody::FrameNextPoint() const {
  const TSpriteFrame* frame = CurrentFrame();
  return frame ? frame->Next() : spriteXY{};
}

spriteXY TSpriteBody::FramePrevPoint() const {
  const TSpriteFrame* frame = CurrentFrame();
  return frame ? frame->Prev() : spriteXY{};
}

TSpriteAnimation* TSpriteBody::StandAnimation(int32_t direction) const {
  return validDirection(direction) ? stand_[slotOf(direction)].get() : nullptr;
}

TSpriteAnimation* TSpriteBody::WalkAnimation(int32_t direction) const {
  return validDirection(direction) ? walk_[slotOf(direction)].get() : nullptr;
}

TSpriteAnimation* TSpriteBody::CurrentAnimation() const {
  switch (state_) {
    case spriteStateIdle: {
      const std::vector<animationSlot>& list = idles_[slotOf(standDirection_)];
      if (idleIndex_ < 0 || idleIndex_ >= static_cast<int32_t>(list.size())) return nullptr;
      return list[static_cast<size_t>(idleIndex_)].get();
    }
    case spriteStateAction: return action_.get();
    case spriteStateStand: return StandAnimation(standDirection_);
    case spriteStateWalk: return WalkAnimation(walkDirection_);
    default: return nullptr;
  }
}

TSpriteFrame* TSpriteBody::CurrentFrame() const {
  TSpriteAnimation* animation = CurrentAnimation();
  return animation ? animation->CurrentFrame() : nullptr;
}

const TSpriteBody::moodEntry* TSpriteBody::CurrentMood() const {
  const std::vector<moodEntry>& moods = moods_[slotOf(headDirection_)];
  if (mood_ < 0 || mood_ >= static_cast<int32_t>(moods.size())) return nullptr;
  return &moods[static_cast<size_t>(mood_)];
}

TSpriteAnimation* TSpriteBody::HeadAnimation() const {
  // An action uses the special head or none: the mood's head does not step in when no special head
  // was opened.
  if (state_ == spriteStateAction) return specialHead_.get();
  const moodEntry* mood = CurrentMood();
  return mood ? mood->head.get() : nullptr;
}

TSpriteAnimation* TSpriteBody::TalkAnimation() const {
  if (state_ == spriteStateAction) return specialTalk_.get();
  return talk_[slotOf(headDirection_)].get();
}

TSpriteAnimation* TSpriteBody::EyesOpenAnimation() const {
  const moodEntry* mood = CurrentMood();
  return mood ? mood->eyesOpen.get() : nullptr;
}

TSpriteAnimation* TSpriteBody::EyesBlinkAnimation() const {
  const moodEntry* mood = CurrentMood();
  return mood ? mood->eyesBlink.get() : nullptr;
}

bool TSpriteBody::Animate(const std::string& file, bool persist, scriptID script, threadID thread,
                          const std::string& agentName) {
  // While the lock is set the request is refused before anything changes, so the running action
  // and its waiting script are left alone.
  if (animateLock_) return false;
  // Whatever waited for the animation playing until now is released first,
  // also when the same sheet plays on.
  if (action_) ActionComplete(action_->Action());
  if (!action_) action_ = std::make_unique<TSpriteAnimation>(true, display_);
  if (!action_->Open(file)) {
    action_.reset();
    return false;
  }
  // The same sheet kept from an earlier play starts again unless it is still
  // playing: a finished persist animation would otherwise end at once, unseen.
  if (state_ != spriteStateAction || action_->IsPastEnd()) action_->Restart();
  action_->SetKeepLoaded(persist);
  action_->SetScale(scale_);
  action_->SetPosition(x_, y_);
  uint32_t now = WorldNow();
  // The time is unsigned, so taking 1000 from a smaller value would wrap to a huge one. At 2500
  // this gives 1500, at 400 it gives 0.
  stepTime_ = now < 1000 ? 0 : now - 1000;
  state_ = spriteStateAction;
  actionRef ref{0, script, thread};
  // An endless animation is not registered as an action, so no script is made to wait for an end
  // that does not come.
  if (action_->RepeatLimit() >= 0) ActionAdd(script, thread, agentName, ref, "", actionKindAnimation);
  action_->SetAction(ref);
  return true;
}

void TSpriteBody::AnimateStop() {
  if (state_ != spriteStateAction || !action_) return;
  ActionComplete(action_->Action());
  if (!action_->KeepLoaded()) action_->FramesFree();
  state_ = spriteStateStand;
}

bool TSpriteBody::AnimateFinishForThread(scriptID script, threadID thread) const {
  if (state_ != spriteStateAction || !action_) return false;
  const actionRef& ref = action_->Action();
  // The caller must be the thread that started the action, and the action must have an end; one
  // that loops without end gives false.
  return ref.script == script && ref.thread == thread && action_->RepeatLimit() >= 0;
}

void TSpriteBody::AnimateSkip(int32_t owner) {
  if (!action_) return;
  int32_t count = action_->FrameCount();
  // Plays out the footsteps left in this pass without showing the frames. At index 2 of 6 frames
  // the mover gets steps 3, 4 and 5. The start is at least 1 because frame 0 has no step before
  // it.
  for (int32_t i = std::max(action_->CurrentIndex() + 1, 1); i < count; ++i) {
    spriteXY step = action_->StepBetween(i);
    if (mover_) mover_(owner, step.x, step.y);
  }
  // Past its end, so that the next update ends it and no later skip or step
  // plays these footsteps again.
  if (!action_->KeepLoaded()) action_->FramesFree();
  // Comes after FramesFree, which would put the index back to -1.
  action_->SkipToEnd();
}

void TSpriteBody::BlinkSchedule() {
  int32_t span = blinkMax_ - blinkMin_;
  // The upper limit itself is not reached: with 2 and 5 the draw is 0 to 2, so the blink falls
  // 2000, 3000 or 4000 after now. With equal limits nothing is drawn.
  int32_t r = span > 0 ? WorldRandom().Below(span) : 0;
  nextBlink_ = WorldNow() + static_cast<uint32_t>(blinkMin_ + r) * 1000u;
  blinking_ = false;
}

void TSpriteBody::IdleSchedule() {
  int32_t span = idleMax_ - idleMin_;
  int32_t r = span > 0 ? WorldRandom().Below(span) : 0;
  // Idle limits count in steps of 250: limits of 8 and 12 give a wait of 2000 to 2750.
  nextIdle_ = WorldNow() + static_cast<uint32_t>(idleMin_ + r) * 250u;
}

void TSpriteBody::BlinkNow() {
  if (!blinking_) nextBlink_ = WorldNow();
}

void TSpriteBody::SetBlinkRate(int32_t a, int32_t b) {
  // The limits may come in either order, but a pair with a value of 0 or less changes nothing.
  if (a <= 0 || b <= 0) return;
  blinkMin_ = std::min(a, b);
  blinkMax_ = std::max(a, b);
  // A blink in progress is not cut short; its end schedules the next one from the new limits.
  if (!blinking_) BlinkSchedule();
}

void TSpriteBody::UpdateBlink(int32_t owner) {
  uint32_t now = WorldNow();
  TSpriteAnimation* blink = EyesBlinkAnimation();
  if (now >= nextBlink_ && !blinking_ && blink) {
    blinking_ = true;
    blink->SetFrame(0);
    // Without this the Advance below could leave the first frame in the same call. Starting the
    // interval now gives it its full time.
    blink->SetLastStep(now);
  }
  if (blinking_) {
    // If the head turns or the mood changes to one without a blink animation, the blink ends here
    // and a new one is scheduled.
    if (!blink || blink->Advance(owner, mover_)) BlinkSchedule();
  }
}

void TSpriteBody::UpdateIdle(int32_t owner) {
  uint32_t now = WorldNow();
  std::vector<animationSlot>& list = idles_[slotOf(standDirection_)];
  if (now >= nextIdle_ && state_ == spriteStateStand && !talking_ && !list.empty()) {
    idleIndex_ = WorldRandom().Below(static_cast<int32_t>(list.size()));
    // An empty slot starts nothing. The idle time stays due, so the next update draws again.
    if (TSpriteAnimation* idle = list[static_cast<size_t>(idleIndex_)].get()) {
      state_ = spriteStateIdle;
      idle->SetFrame(0);
      idle->SetLastStep(now);
    }
  }
  if (state_ == spriteStateIdle) {
    TSpriteAnimation* idle = CurrentAnimation();
    if (!idle || idle->Advance(owner, mover_)) {
      state_ = spriteStateStand;
      IdleSchedule();
    }
  }
}

void TSpriteBody::Update(int32_t owner) {
  if (state_ == spriteStateAction && action_) {
    // Done before the idle, so a body whose action ends in this call already counts as standing
    // there.
    if (action_->Advance(owner, mover_)) state_ = spriteStateStand;
  }
  UpdateBlink(owner);
  UpdateIdle(owner);
}

void TSpriteBody::LipSync(char character) {
  if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
  // If the talk animation lacks the frame, SetFrame refuses it and the mouth keeps its last shape.
  if (TSpriteAnimation* talk = TalkAnimation()) talk->SetFrame(lipFrame(character));
}

void TSpriteBody::SetTalkFrame(int32_t frame) {
  if (TSpriteAnimation* head = HeadAnimation()) head->SetFrame(frame);
}

void TSpriteBody::Render(float x, float y, float z, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  const uint8_t color[4] = {red, green, blue, alpha};
  TSpriteFrame* frame = CurrentFrame();
  bool drawHead = true;
  spriteXY offset;
  if (frame) {
    double fx, fy, fz;
    frame->GetPosition(fx, fy, fz);
    // With a body frame the model's own position replaces the x and y passed in; those count only
    // when there is no body frame.
    x = static_cast<float>(fx);
    y = static_cast<float>(fy);
    int32_t head = frame->PointFind("HEAD");
    // A body frame without a HEAD point hides the head, as when it is part of the picture. With no
    // body frame at all, a head is still drawn, with offset 0,0.
    drawHead = head >= 0;
    if (drawHead) {
      spriteXY h = frame->PointGet(head);
      // Measured from the anchor and unscaled; DrawHead applies the scale. HEAD at 32,10 with the
      // anchor at 32,90 gives 0,-80.
      offset = {h.x - frame->Anchor().x, h.y - frame->Anchor().y};
    }
    if (frame->Loaded() && static_cast<float>(fz) != z) frame->SetPosition(x, y, z);
  }
  if (drawHead && !headOnTop_) DrawHead(x, y, z, offset, color);
  if (frame) {
    frame->SetColor(red, green, blue, alpha);
    frame->Render();
  }
  if (drawHead && headOnTop_) DrawHead(x, y, z, offset, color);
}

void TSpriteBody::DrawHead(float x, float y, float z, spriteXY offset, const uint8_t color[4]) {
  TSpriteAnimation* animation = talking_ ? TalkAnimation() : HeadAnimation();
  TSpriteFrame* frame = animation ? animation->CurrentFrame() : nullptr;
  if (!frame) return;
  int32_t index = frame->PointFind("HEAD");
  if (index < 0) return;
  spriteXY h = frame->PointGet(index);
  frame->SetColor(color[0], color[1], color[2], color[3]);
  // Head frames are opened without the anchor shift, so their own HEAD point is taken off here.
  // With offset 0,-80, HEAD at 20,40 and scale 0.5, the head goes to x - 10, y - 60.
  frame->SetPosition(x + static_cast<float>(offset.x - h.x) * scale_, y + static_cast<float>(offset.y - h.y) * scale_, z);
  frame->Render();
  int32_t eyes = frame->PointFind("EYES");
  if (eyes < 0) return;
  spriteXY e = frame->PointGet(eyes);
  // The eyes' place is handed on unscaled and relative to the body's anchor: EYES at 25,30 in that
  // head gives 5,-90.
  DrawEyes(x, y, z, static_cast<float>(e.x + offset.x - h.x), static_cast<float>(e.y + offset.y - h.y), color);
}

void TSpriteBody::DrawEyes(float x, float y, float z, float eyesX, float eyesY, const uint8_t color[4]) {
  TSpriteFrame* frame = nullptr;
  if (blinking_) {
    if (TSpriteAnimation* blink = EyesBlinkAnimation()) frame = blink->CurrentFrame();
  }
  // A blink without a current frame falls back to the open eyes, so the face is not left without
  // any.
  if (!frame) {
    if (TSpriteAnimation* open = EyesOpenAnimation()) frame = open->CurrentFrame();
  }
  if (!frame) return;
  int32_t index = frame->PointFind("EYES");
  if (index < 0) return;
  spriteXY e = frame->PointGet(index);
  frame->SetColor(color[0], color[1], color[2], color[3]);
  // Lays the eye picture's EYES point on the head's. With 5,-90 from the head, EYES at 10,5 and
  // scale 0.5, it goes to x - 2.5, y - 47.5.
  frame->SetPosition(x + (eyesX - static_cast<float>(e.x)) * scale_, y + (eyesY - static_cast<float>(e.y)) * scale_, z);
  frame->Render();
}

bool TSpriteBody::HitTest(int32_t px, int32_t py) const {
  const TSpriteFrame* frame = CurrentFrame();
  if (!frame) return false;
  // The test is on rectangles, not on pixels. With x_ 400, anchor 32, width 64 and scale 0.5 the
  // body spans 384 to 416. The width is 0 until the frame has been loaded once.
  int32_t left = x_ - roundEven(frame->Anchor().x * scale_);
  int32_t right = left + roundEven(frame->Width() * scale_);
  int32_t top = y_ - roundEven(frame->Anchor().y * scale_);
  int32_t bottom = top + roundEven(frame->Height() * scale_);
  int32_t bodyHead = frame->PointFind("HEAD");
  // The silent head is measured even while the body talks, so the area does not change with the
  // mouth.
  TSpriteAnimation* headAnimation = HeadAnimation();
  const TSpriteFrame* head = headAnimation ? headAnimation->CurrentFrame() : nullptr;
  int32_t headPoint = head ? head->PointFind("HEAD") : -1;
  if (bodyHead >= 0 && headPoint >= 0) {
    spriteXY H = frame->PointGet(bodyHead), h = head->PointGet(headPoint);
    // Agrees with where DrawHead puts it: HEAD 32 on the body and 20 on the head give (32 - 20) *
    // 0.5 + 384 = 390.
    int32_t headLeft = roundEven((H.x - h.x) * scale_ + left);
    int32_t headTop = roundEven((H.y - h.y) * scale_ + top);
    int32_t headRight = headLeft + roundEven(head->Width() * scale_);
    int32_t headBottom = headTop + roundEven(head->Height() * scale_);
    // One rectangle around body and head is tested, so empty corners between the two count as
    // hits, as do points on its edges.
    left = std::min(left, headLeft);
    top = std::min(top, headTop);
    right = std::max(right, headRight);
    bottom = std::max(bottom, headBottom);
  }
  return left <= px && px <= right && top <= py && py <= bottom;
}
