// UntSprite: sprite frames, exposure sheets and sprite bodies.
//
// Every picture of a character is a TSpriteAnimation: the frames of one
// exposure sheet, a small CR LF text file that names each frame's image and
// its points ("sprite" the anchor at the feet, "prev" and "next" the step
// points, any other key a named point such as "HEAD" or "EYES"). The reader
// takes versions up to 1.1, the optional "repeat=" line of version x.1 and one
// block per frame; keys compare case-sensitively. It trusts no count: the end
// of the file inside a frame block fails the sheet, and frame and property
// counts larger than the file's bytes are refused, so a damaged sheet never
// allocates for frames it does not hold. Frames get their models lazily, when
// first shown, and lose them after their time unless the animation keeps its
// frames loaded.
//
// Time and chance come from outside: animations step at most every 100 ms of
// the in-game state's clock (WorldNow), and blinks and idle fidgets draw from
// one replaceable random source (WorldRandom). A footstep moves the owner of
// an animation through the mover callback it is given (owner, dx, dy); the
// owner moves the body in turn (TSpriteBody.Move), so sprites never know the
// agents that own them.
//
// A TSpriteBody layers the animations of one character: stand, walk and
// talk-head animations per direction 1 to 8, mood entries {head, eyes open,
// blink} and idle fidgets per direction, one action animation and a special
// head for it. Its state (1 idle fidget, 2 action, 3 stand, 4 walk) picks the
// animation drawn; the head is laid on the body by the "HEAD" points and the
// eyes on the head by the "EYES" points. Every way out of an action animation
// (its end, a held frame, another sheet, a replay, AnimateStop, AnimateSkip,
// turning or walking away, the body's end) completes its awaited action, so
// no script thread waits for ever.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "UntAction.h"
#include "fwkModel.h"

// --- time and chance ---------------------------------------------------------------

// The application state whose clock world timing reads (the in-game state).
constexpr int32_t worldClockState = 3;
// Milliseconds on the in-game state's clock.
uint32_t WorldNow();

// The random source of blinks, idle fidgets and the battle board.
class TWorldRandom {
 public:
  virtual ~TWorldRandom() = default;
  // A uniform integer from 0 to count - 1 (0 when count <= 1).
  virtual int32_t Below(int32_t count) = 0;
};

class TWorldRandomMT : public TWorldRandom {
 public:
  explicit TWorldRandomMT(uint32_t seed) : engine_(seed) {}
  int32_t Below(int32_t count) override;

 private:
  std::mt19937 engine_;
};

TWorldRandom& WorldRandom();
// Replaces the source (nullptr: a fresh one seeded from the system).
void WorldRandomSet(std::unique_ptr<TWorldRandom> source);
// A TWorldRandomMT with that seed (tests, replays).
void WorldRandomSeed(uint32_t seed);

// --- frames and animations ---------------------------------------------------------

// Moves the owner of an animation by a footstep; the owner moves the body.
using spriteMover = std::function<void(int32_t owner, int32_t dx, int32_t dy)>;

struct spritePoint {
  std::string name;  // upper case
  int32_t x = 0;
  int32_t y = 0;
};

// An integer point of a frame.
struct spriteXY {
  int32_t x = 0;
  int32_t y = 0;
};

class TSpriteFrame {
 public:
  explicit TSpriteFrame(int32_t display) : display_(display) {}
  ~TSpriteFrame();
  TSpriteFrame(const TSpriteFrame&) = delete;
  TSpriteFrame& operator=(const TSpriteFrame&) = delete;

  // Deletes the model and clears every field but the display.
  void Reset();
  // Creates the model when there is none; true when the frame has one.
  bool Load(int32_t x, int32_t y, bool anchorShift, float scale);
  void Unload();
  bool Loaded() const { return model_ != 0; }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  spriteXY Anchor() const { return anchor_; }
  spriteXY Prev() const { return prev_; }
  spriteXY Next() const { return next_; }
  const std::string& ImageFile() const { return imageFile_; }
  // The index of the upper-cased name, or -1.
  int32_t PointFind(const std::string& name) const;
  // (0, 0) for a bad index.
  spriteXY PointGet(int32_t index) const;
  void PointSet(const std::string& name, int32_t x, int32_t y);
  int32_t PointCount() const { return static_cast<int32_t>(points_.size()); }

  int32_t Repeat() const { return repeat_; }
  int32_t StepCount() const { return steps_; }
  void StepCountSet(int32_t steps) { steps_ = steps; }
  void StepCountIncrement() { ++steps_; }

  // Model operations on the frame's model (nothing without one).
  void GetPosition(double& x, double& y, double& z);
  void SetPosition(float x, float y, float z);
  void SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
  void Render();
  void Translate(float dx, float dy);
  void Rescale(float factor);
  modelHandle Model() const { return model_; }

 private:
  friend class TSpriteSheetReader;
  int32_t display_;
  std::string imageFile_;
  modelHandle model_ = 0;
  int32_t width_ = 0, height_ = 0;
  spriteXY prev_, next_, anchor_;
  std::vector<spritePoint> points_;
  int32_t repeat_ = 0;
  int32_t steps_ = 0;
};

using TSpriteFrameList = std::vector<std::unique_ptr<TSpriteFrame>>;

class TSpriteAnimation {
 public:
  TSpriteAnimation(bool anchorShift, int32_t display) : anchorShift_(anchorShift), display_(display) {}
  TSpriteAnimation(const TSpriteAnimation&) = delete;
  TSpriteAnimation& operator=(const TSpriteAnimation&) = delete;

  void Reset();
  // Reads an exposure sheet; the same sheet with frames present changes
  // nothing. Failures are logged.
  bool Open(const std::string& sheetFile);
  // One step of play (at most one per 100 ms); true when the animation has
  // just finished.
  bool Advance(int32_t owner, const spriteMover& mover);
  bool SetFrame(int32_t index);
  void NextFrame();
  // Back to the start of play: no frame shown, no pass counted, every frame's
  // steps at 0 (a finished animation kept loaded plays again).
  void Restart();
  // Puts the animation past its end without showing or stepping anything.
  void SkipToEnd() { index_ = FrameCount(); }

  TSpriteFrame* CurrentFrame() const;
  TSpriteFrame* Frame(int32_t index) const;
  int32_t FrameCount() const { return static_cast<int32_t>(frames_.size()); }
  int32_t CurrentIndex() const { return index_; }
  bool HasFrames() const { return !frames_.empty(); }
  bool IsPastEnd() const { return index_ >= FrameCount(); }
  const std::string& SheetFile() const { return sheetFile_; }
  bool KeepLoaded() const { return keepLoaded_; }
  void SetKeepLoaded(bool keep) { keepLoaded_ = keep; }
  int32_t RepeatLimit() const { return repeatLimit_; }
  int32_t LoopCount() const { return loopCount_; }
  uint32_t LastStep() const { return lastStep_; }
  void SetLastStep(uint32_t ms) { lastStep_ = ms; }
  actionRef& Action() { return action_; }
  void SetAction(const actionRef& ref) { action_ = ref; }
  spriteXY Position() const { return {x_, y_}; }
  float Scale() const { return scale_; }

  void SetPosition(int32_t x, int32_t y);
  void MoveBy(int32_t dx, int32_t dy);
  void SetScale(float scale);
  // Removes frames first..last and hands them over (empty for a bad range).
  TSpriteFrameList CutFrames(int32_t first, int32_t last);
  void AppendFrames(TSpriteFrameList frames);
  void CopySettings(const TSpriteAnimation& source);
  // Frees the frames (current index -1).
  void FramesFree();

  // The footstep between frames k - 1 and k at this animation's scale.
  spriteXY StepBetween(int32_t k) const;

 private:
  bool LoadFrame(TSpriteFrame& frame);

  uint32_t lastStep_ = 0;
  actionRef action_;
  bool anchorShift_;
  int32_t display_;
  std::string sheetFile_;
  int32_t index_ = -1;
  TSpriteFrameList frames_;
  bool keepLoaded_ = false;
  int32_t x_ = 0, y_ = 0;
  int32_t repeatLimit_ = 0;
  int32_t loopCount_ = 0;
  float scale_ = 1.0f;
};

// --- bodies ------------------------------------------------------------------------

enum spriteBodyState : int32_t {
  spriteStateIdle = 1,
  spriteStateAction = 2,
  spriteStateStand = 3,
  spriteStateWalk = 4,
};

constexpr int32_t spriteDirectionCount = 8;
constexpr int32_t spriteDirectionNone = 100;
// How far past the end of an idle or mood list a script may ask for a new
// entry; further is refused with an error line.
constexpr int32_t spriteIndexMargin = 8;

class TSpriteBody {
 public:
  explicit TSpriteBody(int32_t display);
  ~TSpriteBody();
  TSpriteBody(const TSpriteBody&) = delete;
  TSpriteBody& operator=(const TSpriteBody&) = delete;

  // The footstep mover (the agent's wrapped move); without one footsteps go
  // nowhere.
  void SetMover(spriteMover mover) { mover_ = std::move(mover); }

  spriteXY GetPosition() const { return {x_, y_}; }
  void Move(int32_t dx, int32_t dy);
  void SetScale(float scale);
  float GetScale() const { return scale_; }
  uint32_t GetStepTime() const { return stepTime_; }
  void SetStepTime(uint32_t ms) { stepTime_ = ms; }

  bool AnimationStandOpen(int32_t direction, const std::string& file);
  bool AnimationWalkOpen(int32_t direction, const std::string& file);
  bool AnimationIdleOpen(int32_t direction, int32_t index, const std::string& file);
  void AnimationIdlesClear();
  bool AnimationHeadOpen(int32_t direction, const std::string& file);
  bool AnimationEyesOpenOpen(int32_t direction, int32_t mood, const std::string& file);
  bool AnimationEyesBlinkOpen(int32_t direction, int32_t mood, const std::string& file);
  bool AnimationSpecialHeadOpen(const std::string& file);

  bool SetDirection(int32_t direction);
  int32_t GetDirection() const { return standDirection_; }
  bool FacesLeft() const;
  bool FacesRight() const { return !FacesLeft(); }
  void SetDirectionNext(int32_t direction);
  int32_t GetDirectionNext() const { return queuedDirection_; }
  void Stand(int32_t direction);
  void SetWalkDirection(int32_t direction);
  void WalkStep();
  int32_t GetWalkDirection() const { return walkDirection_; }
  bool IsWalking() const { return state_ == spriteStateWalk; }
  int32_t GetState() const { return state_; }
  spriteXY FrameNextPoint() const;
  spriteXY FramePrevPoint() const;
  // Sets the mood shown; false (with an error line) beyond the margin.
  bool SetMood(int32_t mood);
  int32_t GetMood() const { return mood_; }
  int32_t GetHeadDirection() const { return headDirection_; }

  bool Animate(const std::string& file, bool persist, scriptID script, threadID thread,
               const std::string& agentName);
  void AnimateStop();
  void SetAnimateLock(bool lock) { animateLock_ = lock; }
  bool GetAnimateLock() const { return animateLock_; }
  bool AnimateFinishForThread(scriptID script, threadID thread) const;
  void AnimateSkip(int32_t owner);

  void SetHeadOnTop(bool onTop) { headOnTop_ = onTop; }
  void BlinkNow();
  void SetBlinkRate(int32_t a, int32_t b);
  bool IsBlinking() const { return blinking_; }
  uint32_t NextBlink() const { return nextBlink_; }
  uint32_t NextIdle() const { return nextIdle_; }
  int32_t IdleIndex() const { return idleIndex_; }
  void SetTalking(bool talking) { talking_ = talking; }
  bool IsTalking() const { return talking_; }
  void LipSync(char character);
  void SetTalkFrame(int32_t frame);

  void Update(int32_t owner);
  void Render(float x, float y, float z, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
  bool HitTest(int32_t px, int32_t py) const;
  bool HasFrame() const { return CurrentFrame() != nullptr; }

  // The animations the state picks (nullptr for none).
  TSpriteAnimation* CurrentAnimation() const;
  TSpriteFrame* CurrentFrame() const;
  TSpriteAnimation* HeadAnimation() const;
  TSpriteAnimation* TalkAnimation() const;
  TSpriteAnimation* EyesOpenAnimation() const;
  TSpriteAnimation* EyesBlinkAnimation() const;
  TSpriteAnimation* ActionAnimation() const { return action_.get(); }
  TSpriteAnimation* StandAnimation(int32_t direction) const;
  TSpriteAnimation* WalkAnimation(int32_t direction) const;

 private:
  using animationSlot = std::unique_ptr<TSpriteAnimation>;
  struct moodEntry {
    animationSlot head, eyesOpen, eyesBlink;
  };

  // Turning or walking out of an action animation completes its wait.
  void LeaveAction();
  bool OpenInto(animationSlot& slot, bool anchorShift, const std::string& file);
  bool HeadBuild(animationSlot& head, animationSlot& talk, const std::string& file);
  const moodEntry* CurrentMood() const;
  bool MoodGrow(int32_t direction, int32_t mood, const char* routine);
  bool EyesOpen(int32_t direction, int32_t mood, bool blink, const std::string& file);
  void BlinkSchedule();
  void IdleSchedule();
  void UpdateBlink(int32_t owner);
  void UpdateIdle(int32_t owner);
  void DrawHead(float x, float y, float z, spriteXY offset, const uint8_t color[4]);
  void DrawEyes(float x, float y, float z, float eyesX, float eyesY, const uint8_t color[4]);
  template <typename Visit>
  void ForEachAnimation(Visit visit);

  uint32_t stepTime_;
  int32_t state_ = spriteStateStand;
  int32_t display_;
  bool animateLock_ = false;
  int32_t x_ = 0, y_ = 0;
  float scale_ = 1.0f;
  bool blinking_ = false;
  int32_t blinkMax_ = 12, blinkMin_ = 3;
  uint32_t nextBlink_ = 0;
  std::vector<moodEntry> moods_[spriteDirectionCount];
  int32_t headDirection_ = 7;
  int32_t mood_ = 0;
  bool headOnTop_ = false;
  int32_t idleIndex_ = 0;
  std::vector<animationSlot> idles_[spriteDirectionCount];
  int32_t idleMax_ = 18, idleMin_ = 7;
  uint32_t nextIdle_ = 0;
  animationSlot action_;
  animationSlot specialHead_, specialTalk_;
  animationSlot stand_[spriteDirectionCount];
  int32_t standDirection_ = 7;
  int32_t queuedDirection_ = spriteDirectionNone;
  animationSlot talk_[spriteDirectionCount];
  bool talking_ = false;
  animationSlot walk_[spriteDirectionCount];
  int32_t walkDirection_ = 8;
  spriteMover mover_;
};
