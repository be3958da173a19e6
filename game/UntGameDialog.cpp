/*
 * Lays out the player's dialog options as a grid of bubbles and plays the voice-over of the one
 * under the pointer. A script begins a set, changes its settings and adds options, and the end
 * routine computes sizes, positions, models and tails in one go. Drawing and hit testing then look
 * the speaker up afresh and share that layout. The hit test records the hovered index, which both
 * the id query and the voice-over tracker read. The tracker is stepped separately and moves a file
 * from candidate to pending to current as the pointer rests and the old sound fades.
 */
#include "UntGameDialog.h"

#include <algorithm>
#include <cmath>

#include "UntGameAgents.h"
#include "UntGameLayers.h"
#include "UntSprite.h"
#include "fwkInput.h"
#include "fwkLog.h"
#include "fwkMath.h"
#include "fwkScript.h"

namespace {

dialogOptionSet options;
std::unique_ptr<TDialogVOTracker> tracker;
dialogCutsceneQuery cutsceneQuery = nullptr;

// Rounds up for positive values: 5 options in 2 columns give (5 + 2 - 1) / 2 = 3 rows.
int32_t ceilDiv(int32_t a, int32_t b) { return (a + b - 1) / b; }

// Run before the bubbles are dropped or replaced, because they hold the only handles to their
// models kept here.
void freeModels() {
  for (dialogBubble& bubble : options.bubbles) ModelDelete(bubble.model);
}

// With no query installed, no cut-scene is taken to be running.
bool cutsceneActive() { return cutsceneQuery && cutsceneQuery(); }

// The tail of one option: its side and direction from the settings or from
// where the option lies against the anchor.
void addTail(dialogBubble& bubble, const bubbleType& type, int32_t anchorX, int32_t anchorY, double scale) {
  const int32_t pw = type.pieceWidth, ph = type.pieceHeight;
  // A setting of 1 or 2 is taken as given; any other value picks the edge facing the anchor. A
  // bubble whose top lies above the anchor gets its tail at the bottom. The comparisons use the
  // bubble's top left corner, not its centre.
  const int32_t vertical =
      options.tailVertical == 1 || options.tailVertical == 2 ? options.tailVertical : (bubble.y < anchorY ? 1 : 2);
  const int32_t horizontal = options.tailHorizontal == 1 || options.tailHorizontal == 2
                                 ? options.tailHorizontal
                                 : (bubble.x < anchorX ? 2 : 1);
  const int32_t direction = options.tailDirection == 1 || options.tailDirection == 2
                                ? options.tailDirection
                                : (bubble.x < anchorX ? 2 : 1);
  // An inset of 0 means automatic: at scale 1.5 it becomes 48. A set inset is used unscaled.
  const int32_t inset = options.tailInset != 0 ? options.tailInset : MathRound(scale * 32);
  // Measured from the bubble's left edge: width 300, piece width 20 and inset 32 put a right-hand
  // tail at 248.
  bubble.tailX = horizontal == 2 ? bubble.width - pw - inset : inset;
  if (vertical == 2) {
    // A top tail stands wholly above the bubble, while a bottom one takes the last piece height
    // inside it.
    bubble.tailY = -ph;
    bubble.tailTexture = type.textures[direction == 1 ? bubbleTailPointLeftTop : bubbleTailPointRightTop];
  } else {
    bubble.tailY = bubble.height - ph;
    bubble.tailTexture = type.textures[direction == 1 ? bubbleTailPointLeft : bubbleTailPointRight];
  }
  bubble.tailVisible = true;
  BubbleQuadAdd(bubble.model, bubble.tailX, bubble.tailY, pw, ph, 1, 2, bubble.tailTexture, true);
}

// --- routines ------------------------------------------------------------------------

int32_t appOptionBegin(scriptID s, threadID t) {
  DialogOptionBegin(ScriptParameterGetString(s, t, 1), ScriptParameterGetInteger(s, t, 2));
  return 1;
}

int32_t appOptionAdd(scriptID s, threadID t) {
  DialogOptionAdd(ScriptParameterGetInteger(s, t, 1), ScriptParameterGetString(s, t, 2),
                  ScriptParameterGetString(s, t, 3));
  return 1;
}

int32_t appOptionEnd(scriptID, threadID) {
  dialogSpeaker speaker;
  // If no agent has the speaker's name, nothing is laid out and the routine still returns 1.
  if (DialogSpeakerGet(options.speaker, speaker)) DialogOptionsLayout(speaker);
  return 1;
}

int32_t appOptionGetId(scriptID s, threadID t) {
  ScriptParameterSetInteger(s, t, 1, DialogOptionGetId());
  return 1;
}

int32_t appSetAlignment(scriptID s, threadID t) {
  // Like the other option settings, this must be set after the begin routine, which restores the
  // defaults, and before the end routine, which reads them for the layout.
  options.alignX = ScriptParameterGetInteger(s, t, 1);
  options.alignY = ScriptParameterGetInteger(s, t, 2);
  return 1;
}

int32_t appSetBubbleOffset(scriptID s, threadID t) {
  options.spacingX = ScriptParameterGetInteger(s, t, 1);
  options.spacingY = ScriptParameterGetInteger(s, t, 2);
  return 1;
}

int32_t appSetColumns(scriptID s, threadID t) {
  // At least one column, because the row count is found by dividing by this value.
  options.columns = std::max(1, ScriptParameterGetInteger(s, t, 1));
  return 1;
}

int32_t appSetHeadOffset(scriptID s, threadID t) {
  options.headOffsetX = ScriptParameterGetInteger(s, t, 1);
  options.headOffsetY = ScriptParameterGetInteger(s, t, 2);
  return 1;
}

int32_t appSetMaxWidth(scriptID s, threadID t) {
  options.maximumWidth = ScriptParameterGetInteger(s, t, 1);
  return 1;
}

int32_t appSetMinBubbles(scriptID s, threadID t) {
  options.minimumBubbles = ScriptParameterGetInteger(s, t, 1);
  return 1;
}

int32_t appSetTail(scriptID s, threadID t) {
  options.tailVertical = ScriptParameterGetInteger(s, t, 1);
  options.tailHorizontal = ScriptParameterGetInteger(s, t, 2);
  options.tailInset = ScriptParameterGetInteger(s, t, 3);
  options.tailDirection = ScriptParameterGetInteger(s, t, 4);
  return 1;
}

int32_t appSetTailVisible(scriptID s, threadID t) {
  options.tailsOn = ScriptParameterGetBoolean(s, t, 1);
  return 1;
}

int32_t appSetOffset(scriptID s, threadID t) {
  // Goes to the agents, not to the option set, so beginning a new set does not reset it.
  AgentsDialogCameraOffsetSetAll(ScriptParameterGetInteger(s, t, 1), ScriptParameterGetInteger(s, t, 2));
  return 1;
}

int32_t appAdvance(scriptID, threadID) {
  AgentsDialogAdvance();
  return 1;
}

int32_t appDuration(scriptID s, threadID t) {
  ScriptParameterSetInteger(s, t, 2, DialogDurationCalc(ScriptParameterGetString(s, t, 1)));
  return 1;
}

int32_t appQueueVO(scriptID s, threadID t) {
  if (tracker) tracker->Queue(ScriptParameterGetString(s, t, 1));
  return 1;
}

int32_t appInterruptVO(scriptID, threadID) {
  if (tracker) tracker->Interrupt();
  return 1;
}

int32_t appVOFileNames(scriptID s, threadID t) {
  // Without a tracker the script receives three empty strings.
  std::string candidate, pending, current;
  if (tracker) tracker->GetFileNames(candidate, pending, current);
  ScriptParameterSetString(s, t, 1, candidate);
  ScriptParameterSetString(s, t, 2, pending);
  ScriptParameterSetString(s, t, 3, current);
  return 1;
}

// --- hooks ---------------------------------------------------------------------------

void renderOptions(const std::string&) {
  // The speaker is looked up on each draw, so a changed screen offset takes effect at once, while
  // the grid keeps the positions from its layout.
  dialogSpeaker speaker;
  if (!DialogSpeakerGet(options.speaker, speaker)) return;
  for (dialogBubble& bubble : options.bubbles) BubbleRender(bubble, speaker.screenX, speaker.screenY, bubble.model);
}

bool inOptions(const std::string&, int32_t x, int32_t y) {
  dialogSpeaker speaker;
  // When the speaker is gone the hovered index stays as the last test left it.
  if (!DialogSpeakerGet(options.speaker, speaker)) return false;
  return DialogOptionsHitTest(speaker, x, y);
}

}  // namespace

// --- the option set --------------------------------------------------------------------

const dialogOptionSet& DialogOptions() { return options; }

void DialogOptionBegin(const std::string& speaker, int32_t bubbleType) {
  // Must come before the assignment, which throws away the bubbles and their model handles.
  freeModels();
  options = dialogOptionSet{};
  options.speaker = speaker;
  options.bubbleType = bubbleType;
}

void DialogOptionAdd(int32_t id, const std::string& text, const std::string& voiceOverFile) {
  // The new option has no lines or model until the layout runs, so until then it cannot be hit.
  dialogBubble bubble;
  bubble.text = text;
  bubble.optionId = id;
  bubble.voiceOverFile = voiceOverFile;
  options.bubbles.push_back(std::move(bubble));
}

void DialogOptionsLayout(const dialogSpeaker& speaker) {
  const double s = speaker.scale;
  // Facing left mirrors the horizontal offset. At x 400, scale 0.5, anchor 20 and head offset 60,
  // the anchor lies at 440 facing right and at 360 facing left.
  const int32_t anchorX = speaker.facesLeft
                              ? speaker.x + MathRound(s * (-speaker.anchorX - options.headOffsetX))
                              : speaker.x + MathRound(s * (speaker.anchorX + options.headOffsetX));
  const int32_t anchorY = speaker.y + MathRound(s * (speaker.anchorY + options.headOffsetY));

  // Every option wrapped on its own; the widest and the tallest set the size
  // of all (the first of equals wins).
  std::vector<size_t> laid;
  int32_t width = 0, height = 0, widestColumns = 0, tallestRows = 0;
  for (size_t i = 0; i < options.bubbles.size(); ++i) {
    dialogBubble& bubble = options.bubbles[i];
    // Drops the model of an earlier layout, so the same set can be laid out again.
    ModelDelete(bubble.model);
    // A copy, because the same bubble is also passed along to receive the result.
    const std::string text = bubble.text;
    if (!BubbleBuildCalc(text, options.bubbleType, options.tailsOn, options.maximumWidth, bubble)) {
      // Empty lines mark an option as not laid out, and DialogOptionScreenRect relies on that. The
      // bubble stays in the list, so the indexes of the others do not shift.
      bubble.lines.clear();
      continue;
    }
    laid.push_back(i);
    // Width and height are tracked apart and may come from different bubbles; the column and row
    // counts are kept with the size they belong to.
    if (bubble.width > width) {
      width = bubble.width;
      widestColumns = bubble.columns;
    }
    if (bubble.height > height) {
      height = bubble.height;
      tallestRows = bubble.rows;
    }
  }
  if (laid.empty()) return;
  const bubbleType* type = BubbleTypeGet(options.bubbleType);
  const int32_t columns = std::max(1, options.columns);

  int32_t firstX = 0;
  if (options.alignX == 1) firstX = anchorX + options.spacingX;
  else if (options.alignX == 2) firstX = anchorX - options.spacingX - width;
  else firstX = anchorX - (width * columns + (columns - 1) * options.spacingX) / 2;
  int32_t y = 0;
  if (options.alignY == 1) {
    y = anchorY + options.spacingY;
  } else if (options.alignY == 2) {
    y = anchorY - options.spacingY - height;
  } else {
    // The minimum reserves height for a short list. One option with a minimum of 4 in 2 columns
    // counts as 2 rows; at height 80 and spacing 40 that is 200, so the first row starts 100 above
    // the anchor.
    const int32_t counted = std::max(static_cast<int32_t>(laid.size()), options.minimumBubbles);
    const int32_t rows = ceilDiv(counted, columns);
    y = anchorY - (height * rows + (rows - 1) * options.spacingY) / 2;
  }

  int32_t x = firstX, inRow = 0;
  for (size_t index : laid) {
    dialogBubble& bubble = options.bubbles[index];
    if (bubble.width < width) {
      // Half of the added width moves the lines to keep the text centred: a bubble of 140 grown to
      // 200 shifts them by 30. The height below works alike.
      for (bubbleLine& line : bubble.lines) line.x += (width - bubble.width) / 2;
      bubble.width = width;
      bubble.columns = widestColumns;
    }
    if (bubble.height < height) {
      for (bubbleLine& line : bubble.lines) line.y += (height - bubble.height) / 2;
      bubble.height = height;
      bubble.rows = tallestRows;
    }
    // The position must be set before addTail, which compares it with the anchor, and the model
    // must be built before the tail quad is added to it.
    bubble.x = x;
    bubble.y = y;
    bubble.tailVisible = false;
    BubbleBuildModel(bubble);
    if (options.tailsOn && type) addTail(bubble, *type, anchorX, anchorY, s);
    x += width + options.spacingX;
    // A full row returns to the first column and moves down by one bubble and its spacing. Skipped
    // options leave no gap, since only laid ones are walked.
    if (++inRow == columns) {
      inRow = 0;
      x = firstX;
      y += height + options.spacingY;
    }
  }
}

int32_t DialogOptionGetId() {
  const int32_t hovered = options.hovered;
  // The range check covers both -1 and an index left from a longer list.
  if (hovered < 0 || hovered >= static_cast<int32_t>(options.bubbles.size())) return 0;
  // Copied before the bubbles are cleared. The speaker and the layout settings survive; only the
  // options go.
  const int32_t id = options.bubbles[static_cast<size_t>(hovered)].optionId;
  freeModels();
  options.bubbles.clear();
  options.hovered = -1;
  return id;
}

bool DialogOptionScreenRect(const dialogSpeaker& speaker, int32_t index, int32_t& left, int32_t& top,
                            int32_t& right, int32_t& bottom) {
  if (index < 0 || index >= static_cast<int32_t>(options.bubbles.size())) return false;
  const dialogBubble& bubble = options.bubbles[static_cast<size_t>(index)];
  if (bubble.lines.empty()) return false;
  // The drawn corner (the zoomed anchor, held on the screen); the extents
  // are those of the centre test, cx - W div 2 to cx + W div 2 and cy - H
  // to cy, moved with the drawing.
  BubbleScreenPosition(bubble, speaker.screenX, speaker.screenY, left, top);
  // Halving and doubling drops the odd pixel: a width of 201 gives a right edge at left + 200.
  right = left + 2 * (bubble.width / 2);
  bottom = top + bubble.height;
  return true;
}

bool DialogOptionsHitTest(const dialogSpeaker& speaker, int32_t x, int32_t y) {
  for (int32_t i = 0; i < static_cast<int32_t>(options.bubbles.size()); ++i) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (!DialogOptionScreenRect(speaker, i, left, top, right, bottom)) continue;
    // All four edges count as inside, and where rectangles touch or overlap the lower index wins.
    if (x >= left && x <= right && y >= top && y <= bottom) {
      options.hovered = i;
      return true;
    }
  }
  options.hovered = -1;
  return false;
}

std::string DialogHoveredVoiceOver() {
  const int32_t hovered = options.hovered;
  if (hovered < 0 || hovered >= static_cast<int32_t>(options.bubbles.size())) return "";
  return options.bubbles[static_cast<size_t>(hovered)].voiceOverFile;
}

void DialogOptionsClear() {
  freeModels();
  options = dialogOptionSet{};
}

bool DialogSpeakerGet(const std::string& name, dialogSpeaker& speaker) {
  const agent* a = AgentByName(name);
  // On failure the caller's speaker is left unchanged.
  if (!a) return false;
  const spriteXY at = a->body->GetPosition();
  speaker.x = at.x;
  speaker.y = at.y;
  speaker.scale = a->body->GetScale();
  speaker.facesLeft = a->body->FacesLeft();
  speaker.anchorX = a->bubbleAnchorX;
  speaker.anchorY = a->bubbleAnchorY;
  speaker.screenX = a->bubbleScreenX;
  speaker.screenY = a->bubbleScreenY;
  return true;
}

// --- voice-over ----------------------------------------------------------------------

TDialogVOTracker::TDialogVOTracker(pointerSource pointer, clockSource clock)
    : pointer_(std::move(pointer)), clock_(std::move(clock)) {}

TDialogVOTracker::~TDialogVOTracker() {
  if (soundOpen()) AudioClose(sound_);
}

void TDialogVOTracker::readPointer(int32_t& x, int32_t& y) const {
  if (pointer_) {
    pointer_(x, y);
    return;
  }
  // Without a given source, the pointer of the menu input set is used.
  inputPointerPosition position = InputPointerGet(InputSetGetMenu());
  x = position.x;
  y = position.y;
}

uint32_t TDialogVOTracker::now() const { return clock_ ? clock_() : WorldNow(); }

void TDialogVOTracker::Clear() {
  current_.clear();
  pending_.clear();
  candidate_.clear();
  // Closes the sound at once, without the fade that Interrupt gives.
  if (soundOpen()) AudioClose(sound_);
  sound_ = -1;
  lastX_ = lastY_ = queuedX_ = queuedY_ = 0;
  lastMove_ = 0;
  fadeStart_ = fadeEnd_ = 0;
}

void TDialogVOTracker::Queue(const std::string& file) {
  int32_t x = 0, y = 0;
  readPointer(x, y);
  // Repeated calls with the pointer unmoved since the last accepted one are ignored, so they
  // neither replace the candidate nor restart the rest time.
  if (x == queuedX_ && y == queuedY_) return;
  // Recording the position as the last seen one too keeps the next Update from taking it as a move
  // and replacing the queued file with the hovered one.
  lastX_ = queuedX_ = x;
  lastY_ = queuedY_ = y;
  lastMove_ = now();
  candidate_ = file;
}

void TDialogVOTracker::Interrupt() {
  pending_.clear();
  const uint32_t t = now();
  // A fade already under way keeps its times; restarting it would make the volume jump back up.
  // The candidate and current names stay, so an interrupted file does not start again while the
  // pointer rests on it.
  if (soundOpen() && (fadeEnd_ == 0 || fadeEnd_ < t)) {
    fadeStart_ = t;
    fadeEnd_ = t + dialogVOFadeMs;
  }
}

void TDialogVOTracker::GetFileNames(std::string& candidate, std::string& pending, std::string& current) const {
  candidate = candidate_;
  pending = pending_;
  current = current_;
}

// One step chooses what should play, then fades or closes the old sound, then opens the pending
// one. In this order a sound closed in a step can be replaced in the same step.
void TDialogVOTracker::Update() {
  int32_t x = 0, y = 0;
  readPointer(x, y);
  const uint32_t t = now();

  if (cutsceneActive()) {
    // Nothing new is chosen during a cut-scene, but a sound already open is left to play out or
    // finish its fade.
    candidate_.clear();
    pending_.clear();
  } else if (x != lastX_ || y != lastY_) {
    lastX_ = x;
    lastY_ = y;
    // Any movement restarts the rest time, even within one option. After a move at 1000 the file
    // can become pending from 1701 on, as the test is strict.
    lastMove_ = t;
    candidate_ = DialogHoveredVoiceOver();
  } else if (t > lastMove_ + dialogVORestMs && !candidate_.empty() && candidate_ != current_) {
    // Only the first pending file starts the fade. A later one replaces the name while the old
    // sound goes on fading.
    if (pending_.empty()) {
      fadeStart_ = t;
      fadeEnd_ = t + dialogVOFadeMs;
    }
    pending_ = candidate_;
  }

  if (soundOpen()) {
    if (fadeEnd_ != 0 && t < fadeEnd_) {
      const double span = static_cast<double>(fadeEnd_ - fadeStart_);
      // Falls in a straight line from 1 to 0: with a fade from 1000 to 1070, the volume at 1035 is
      // 0.5.
      AudioVolumeSet(sound_, 1.0 - static_cast<double>(t - fadeStart_) / span);
    } else if (fadeEnd_ != 0) {
      fadeEnd_ = 0;
      AudioVolumeSet(sound_, 0.0);
      AudioClose(sound_);
      sound_ = -1;
    }
    // Closing the sound here frees the tracker for a pending file just below.
    if (soundOpen() && AudioGetStatus(sound_) == audioStatusOther) {
      AudioClose(sound_);
      sound_ = -1;
    }
  }

  if (!soundOpen() && !pending_.empty()) {
    sound_ = AudioOpen(pending_, soundCategoryVoice, false, 1);
    if (soundOpen()) AudioPlay(sound_);
    else LogError("TDialogVOTracker.Update - Unable to open \"" + pending_ + "\".");
    // Set even when opening failed, so the same file is not tried, and the error not logged, on
    // every step while the pointer rests.
    current_ = pending_;
    pending_.clear();
    // Clears the times of the old fade, which would otherwise be applied to the new sound.
    fadeStart_ = fadeEnd_ = 0;
  }
  // Once it is silent and nothing is a candidate, the last file is forgotten, so returning to the
  // same option plays it again.
  if (!soundOpen() && candidate_.empty()) current_.clear();
}

TDialogVOTracker* DialogVOTracker() { return tracker.get(); }

// Replacing the tracker destroys the former one, whose destructor closes its open sound.
void DialogVOTrackerSet(std::unique_ptr<TDialogVOTracker> next) { tracker = std::move(next); }

void DialogVOTrackerUpdate() {
  if (tracker) tracker->Update();
}

void DialogCutsceneQuerySet(dialogCutsceneQuery query) { cutsceneQuery = query; }

void DialogRoutinesRegister() {
  struct Entry {
    const char* name;
    scriptAppRoutine routine;
  };
  const Entry entries[] = {
      {"AppDialogAdvance", appAdvance},
      {"AppDialogDuration", appDuration},
      {"AppDialogInterruptVO", appInterruptVO},
      {"AppDialogOptionAdd", appOptionAdd},
      {"AppDialogOptionBegin", appOptionBegin},
      {"AppDialogOptionEnd", appOptionEnd},
      {"AppDialogOptionGetId", appOptionGetId},
      {"AppDialogOptionSetAlignment", appSetAlignment},
      {"AppDialogOptionSetBubbleOffset", appSetBubbleOffset},
      {"AppDialogOptionSetColumns", appSetColumns},
      {"AppDialogOptionSetHeadOffset", appSetHeadOffset},
      {"AppDialogOptionSetMaxWidth", appSetMaxWidth},
      {"AppDialogOptionSetMinBubbles", appSetMinBubbles},
      {"AppDialogOptionSetTail", appSetTail},
      {"AppDialogOptionSetTailVisible", appSetTailVisible},
      {"AppDialogQueueVO", appQueueVO},
      {"AppDialogSetOffset", appSetOffset},
      {"AppDialogVOFileNames", appVOFileNames},
  };
  for (const Entry& entry : entries) ScriptAppRoutineRegister(entry.name, entry.routine);
  // Both hooks ignore the name they are passed and work on the one current set.
  ScriptAppObjRenderRegister("AppRenderDialogOptions", renderOptions);
  ScriptAppObjInObjectRegister("AppInDialogOptions", inOptions);
}
