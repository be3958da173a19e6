// UntGameDialog: the player's dialog options and the voice-over of the one
// under the pointer.
//
// One option set is current at a time. The room script opens it
// ("AppDialogOptionBegin" with the speaking agent and a bubble type), adds
// options (id, text, voice-over file) and ends it; the end lays the options
// out as a grid of bubbles round the speaker's head: every option is wrapped
// as a speech bubble, all are made as wide as the widest and as tall as the
// tallest (ties keep the first), the grid is aligned to the anchor (centred,
// or to one side) and each bubble gets a tail pointing back at the anchor.
// The render hook draws them where speech bubbles are drawn (the anchor
// scaled by the room's zoom, held inside the screen); the in-object hook
// tests the same clamped rectangles, so what is seen is what is clicked, and
// remembers the hovered option. "AppDialogOptionGetId" gives the hovered
// option's id and empties the set (its models go, nothing is hovered).
//
// TDialogVOTracker plays the voice-over of the hovered option once the
// pointer has rested 700 ms on it, fading a replaced or interrupted one out
// over 70 ms. It reads the pointer and the in-game clock through sources it
// is given, so that tests drive it; while a cut-scene runs (asked of a
// source the cut-scene unit installs) it plays nothing new. The states step
// it once per frame of the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UntGameBubbles.h"
#include "fwkAudio.h"

// What the layout and the hooks read of the speaking agent.
struct dialogSpeaker {
  int32_t x = 0, y = 0;              // the body's position
  double scale = 1.0;                // the body's scale
  bool facesLeft = false;
  int32_t anchorX = 0, anchorY = 0;  // the bubble anchor offset, unscaled
  int32_t screenX = 0, screenY = 0;  // the bubble screen offset
};

struct dialogOptionSet {
  std::string speaker;
  int32_t bubbleType = 0;
  int32_t alignX = 0;  // 0 centred, 1 right of the anchor, 2 left of it
  int32_t alignY = 0;  // 0 centred, 1 below the anchor, 2 above it
  int32_t spacingX = 60, spacingY = 40;
  int32_t headOffsetX = 60, headOffsetY = 40;
  int32_t columns = 2;
  int32_t maximumWidth = 0;
  int32_t minimumBubbles = 4;
  int32_t tailVertical = 0;    // 1 bottom, 2 top, else automatic
  int32_t tailHorizontal = 0;  // 1 near the left edge, 2 near the right, else automatic
  int32_t tailInset = 0;       // 0: round(scale x 32)
  int32_t tailDirection = 0;   // 1 the "Left" tails, 2 the "Right" ones, else automatic
  bool tailsOn = true;
  int32_t hovered = -1;
  std::vector<dialogBubble> bubbles;
};

// The current set (read-only for views and tests).
const dialogOptionSet& DialogOptions();
// A fresh set for the speaker, the old options' models deleted.
void DialogOptionBegin(const std::string& speaker, int32_t bubbleType);
void DialogOptionAdd(int32_t id, const std::string& text, const std::string& voiceOverFile);
// Lays the options out round the speaker and builds their models; options
// whose text cannot be laid out are left without lines and take no place.
void DialogOptionsLayout(const dialogSpeaker& speaker);
// The id of the hovered option, the set emptied; 0 (the set kept) when none.
int32_t DialogOptionGetId();
// The screen rectangle of an option as drawn; false for an option without
// lines or outside the set.
bool DialogOptionScreenRect(const dialogSpeaker& speaker, int32_t index, int32_t& left, int32_t& top,
                            int32_t& right, int32_t& bottom);
// The first option whose drawn rectangle holds the point becomes hovered
// (-1 when none); true when one does.
bool DialogOptionsHitTest(const dialogSpeaker& speaker, int32_t x, int32_t y);
// The hovered option's voice-over file, "" when none is hovered.
std::string DialogHoveredVoiceOver();
// Every option's model deleted and the set back to its defaults.
void DialogOptionsClear();

// The speaker as the agents know it; false when no agent has that name.
bool DialogSpeakerGet(const std::string& name, dialogSpeaker& speaker);

// --- voice-over ----------------------------------------------------------------------

constexpr uint32_t dialogVORestMs = 700;
constexpr uint32_t dialogVOFadeMs = 70;

class TDialogVOTracker {
 public:
  using pointerSource = std::function<void(int32_t& x, int32_t& y)>;
  using clockSource = std::function<uint32_t()>;
  // Empty sources take the game's pointer and the in-game clock.
  explicit TDialogVOTracker(pointerSource pointer = {}, clockSource clock = {});
  ~TDialogVOTracker();
  TDialogVOTracker(const TDialogVOTracker&) = delete;
  TDialogVOTracker& operator=(const TDialogVOTracker&) = delete;

  void Clear();
  void Queue(const std::string& file);
  void Interrupt();
  void GetFileNames(std::string& candidate, std::string& pending, std::string& current) const;
  void Update();

  soundId Sound() const { return sound_; }
  uint32_t FadeEnd() const { return fadeEnd_; }

 private:
  void readPointer(int32_t& x, int32_t& y) const;
  uint32_t now() const;
  bool soundOpen() const { return sound_ > 0; }

  pointerSource pointer_;
  clockSource clock_;
  std::string current_;
  soundId sound_ = -1;
  std::string pending_;
  int32_t lastX_ = 0, lastY_ = 0;
  uint32_t lastMove_ = 0;
  int32_t queuedX_ = 0, queuedY_ = 0;
  std::string candidate_;
  uint32_t fadeStart_ = 0, fadeEnd_ = 0;
};

// The game's one tracker: made at start-up, freed at cleanup; nullptr
// while there is none.
TDialogVOTracker* DialogVOTracker();
void DialogVOTrackerSet(std::unique_ptr<TDialogVOTracker> tracker);
// Steps the game's tracker, when there is one (once per frame of the game).
void DialogVOTrackerUpdate();

// Whether a cut-scene is running; the cut-scene unit installs it.
using dialogCutsceneQuery = bool (*)();
void DialogCutsceneQuerySet(dialogCutsceneQuery query);

// The eighteen "AppDialog*" routines and the two option hooks.
void DialogRoutinesRegister();
