// fwkScriptUpdate: the per-frame update of a script (tick, mouse, threads)
// and its render.
//
// The tick calls Animate on every object in file order and raises -1 for each
// that answers true. It is due when the tick count has reached the next tick,
// compared as a signed difference so that the wrap of the 32-bit count every
// 49.7 days does not stop it; the first tick after loading is due at once.
//
// The mouse is read once per update, from the first Display (which maps the
// window into its logical size) or from the root. The work list is one move,
// then, in queue order, every action event of the active control set not yet
// marked handled that is a press or release of "Select Item" (left) or
// "Select Item Secondary" (right), each followed by another move. The action
// events are read, not taken: the game takes them after the scripts, and
// skips those an object took. Each entry hit-tests once (one pass over the
// tree and one over the objects: O(objects)) and then drives the machine:
//   press    -3 / -8 to the hit; pressed := hit; a slider whose thumb was
//            grabbed starts a drag.
//   move     a drag moves the slider (-2 on change); otherwise within the
//            hover object -7 when the point moved; else -6 to the hover, -5 to
//            the hit (while pressed, only for the pressed object).
//   release  on the pressed object: a list selects the item and the region
//            under the point, then -4 / -9 (not for a slider); elsewhere -11 /
//            -12 to the pressed object (not a slider); a slider that was not
//            dragged takes a track click and sends -2, then every slider -10.
//            Pressed and the drag end with every release.
// While a button is held only the pressed object can be under the mouse, and
// an object that captures the mouse stays under it. Finally every Pointer
// moves to the window position.
//
// Listeners may unload the script they run in; the update holds the script
// (BusyEnter) and stops at once when that happens.
#include <cstddef>

#include "fwkInput.h"
#include "fwkScriptInternal.h"
#include "fwkUtilities.h"
#include "platform.h"

using namespace scriptModule;

namespace {

bool Same(const eventObject& a, const eventObject& b) { return a.index == b.index && a.name == b.name; }

bool Valid(const script& s, const eventObject& e) {
  return e.index >= 0 && e.index < static_cast<int32_t>(s.objects.size());
}

// The object of a valid eventObject when it is of the given class.
template <typename T>
T* ObjectAs(const script& s, const eventObject& e, int32_t type) {
  if (!Valid(s, e)) return nullptr;
  TScriptObject* object = s.objects[static_cast<size_t>(e.index)].get();
  return object && object->ObjectType() == type ? static_cast<T*>(object) : nullptr;
}

bool MainIdle(const script& s) {
  return !s.threads.empty() && !s.threads[0].waiting && !s.threads[0].running;
}

// Raises a listener event with the name upper-cased.
void ListenerEvent(const script& s, int32_t code, const std::string& name) { ScriptEventSend(s.id, code, name); }

// Delivered when the object is valid and its name is not empty, whether or not
// the listener actually ran.
bool ObjectEventSend(const script& s, int32_t code, const eventObject& e) {
  if (!Valid(s, e) || e.name.empty()) return false;
  ListenerEvent(s, code, e.name);
  return true;
}

int32_t ObjectIndex(const script& s, const TScriptObject* object) {
  for (size_t i = 0; i < s.objects.size(); ++i)
    if (s.objects[i].get() == object) return static_cast<int32_t>(i);
  return -1;
}

struct mousePosition {
  int32_t windowX = 0, windowY = 0;
  int32_t x = 0, y = 0;
};

// The first Display answers, or the root when there is none.
mousePosition DisplayMouseGet(const script& s) {
  TScriptObject* source = s.root.get();
  for (const auto& object : s.objects)
    if (object && object->ObjectType() == scriptObjectDisplay) {
      source = object.get();
      break;
    }
  mousePosition m;
  if (source) source->MousePositionGet(m.windowX, m.windowY, m.x, m.y);
  return m;
}

eventObject ObjectAtMouse(const script& s, int32_t x, int32_t y) {
  const bool pressedValid = Valid(s, s.pressed);
  if (pressedValid && s.objects[static_cast<size_t>(s.pressed.index)]->CaptureMouseGet()) return s.pressed;
  eventObject answer;
  if (TScriptObject* object = s.root ? s.root->ObjectAt(x, y) : nullptr) {
    const int32_t index = ObjectIndex(s, object);
    if (index >= 0) {
      answer.index = index;
      object->EventNameGet(answer.name);
    }
  }
  if (pressedValid && !Same(answer, s.pressed)) return eventObject();
  return answer;
}

void SliderDrag(script& s) {
  auto* slider = ObjectAs<TScriptObjectSlider>(s, s.pressed, scriptObjectSlider);
  if (!slider) return;
  const mousePosition m = DisplayMouseGet(s);
  if (slider->Drag(m.x, m.y, s.lastMouseX, s.lastMouseY)) ListenerEvent(s, scriptEventSliderChanged, slider->Name());
  if (s.unloaded) return;
  s.lastMouseX = m.x;
  s.lastMouseY = m.y;
}

enum workKind { workMove, workPress, workRelease };

struct workEntry {
  workKind kind = workMove;
  bool right = false;
  int32_t eventPosition = -1;  // in the active set's action queue
};

std::vector<workEntry> WorkListBuild(int32_t set) {
  std::vector<workEntry> work{workEntry()};
  const inputMenuActionIds ids = InputMenuActionIds();
  const std::vector<inputEvent> events = InputActionEventsGet(set, false);
  for (size_t i = 0; i < events.size(); ++i) {
    const inputEvent& e = events[i];
    if (e.handled) continue;
    bool right;
    if (ids.selectItem != 0 && e.code == ids.selectItem) right = false;
    else if (ids.selectItemSecondary != 0 && e.code == ids.selectItemSecondary) right = true;
    else continue;
    work.push_back({e.value != 0 ? workPress : workRelease, right, static_cast<int32_t>(i)});
    work.push_back(workEntry());
  }
  return work;
}

void Press(script& s, int32_t set, const workEntry& entry, const eventObject& hit) {
  if (ObjectEventSend(s, entry.right ? scriptEventRightPress : scriptEventLeftPress, hit))
    InputActionEventMarkHandled(set, entry.eventPosition);
  if (s.unloaded) return;
  s.pressed = hit;
  auto* slider = ObjectAs<TScriptObjectSlider>(s, s.pressed, scriptObjectSlider);
  if (slider && slider->ThumbGrabbed()) {
    slider->DragAnchorSet(slider->ThumbOffsetGet());
    s.sliderDrag = 1;
  }
}

void Move(script& s, const eventObject& hit, int32_t x, int32_t y) {
  if (s.sliderDrag && ObjectAs<TScriptObjectSlider>(s, s.pressed, scriptObjectSlider)) {
    SliderDrag(s);
    return;
  }
  if (Same(hit, s.hover)) {
    if (x != s.lastMouseX || y != s.lastMouseY) ObjectEventSend(s, scriptEventMouseMove, hit);
    return;
  }
  if (Valid(s, s.pressed)) {
    if (Same(s.hover, s.pressed)) ObjectEventSend(s, scriptEventMouseLeave, s.hover);
    if (!s.unloaded && Same(hit, s.pressed)) ObjectEventSend(s, scriptEventMouseEnter, hit);
    return;
  }
  ObjectEventSend(s, scriptEventMouseLeave, s.hover);
  if (!s.unloaded) ObjectEventSend(s, scriptEventMouseEnter, hit);
}

void Release(script& s, int32_t set, const workEntry& entry, const eventObject& hit, int32_t x, int32_t y) {
  const eventObject pressed = s.pressed;
  auto* slider = ObjectAs<TScriptObjectSlider>(s, pressed, scriptObjectSlider);
  if (Same(hit, pressed)) {
    if (auto* list = ObjectAs<TScriptObjectList>(s, pressed, scriptObjectList)) {
      int32_t localX = x, localY = y;
      list->PointToLocal(x, y, localX, localY);
      list->SelectedSet(list->ItemAtPoint(localX, localY));
      list->RegionNameSet(list->MatRegionAtPoint(localX, localY));
    }
    if (!slider && ObjectEventSend(s, entry.right ? scriptEventRightRelease : scriptEventLeftRelease, hit))
      InputActionEventMarkHandled(set, entry.eventPosition);
  } else if (!slider) {
    ObjectEventSend(s, entry.right ? scriptEventRightReleaseOff : scriptEventLeftReleaseOff, pressed);
  }
  if (s.unloaded) return;
  if (slider) {
    // A track click changes the value (-2); a drag has reported each change
    // as it moved, so its release sends only -10.
    if (!s.sliderDrag) {
      int32_t localX = x, localY = y;
      slider->PointToLocal(x, y, localX, localY);
      slider->TrackClick(localX, localY);
      if (ObjectEventSend(s, scriptEventSliderChanged, pressed)) InputActionEventMarkHandled(set, entry.eventPosition);
      if (s.unloaded) return;
    }
    if (ObjectEventSend(s, scriptEventSliderReleased, pressed)) InputActionEventMarkHandled(set, entry.eventPosition);
    if (s.unloaded) return;
  }
  s.pressed = eventObject();
  s.sliderDrag = 0;
}

void TimerProcess(script& s) {
  if (StatePaused() || !MainIdle(s)) return;
  const uint32_t now = PlatformTickCount();
  // Due when more than the interval has passed since the last tick.
  if (s.ticked && static_cast<int32_t>(now - s.nextTick) <= 0) return;
  s.ticked = true;
  for (size_t i = 0; i < s.objects.size() && !s.unloaded; ++i) {
    TScriptObject* object = s.objects[i].get();
    if (object && object->Animate()) ListenerEvent(s, scriptEventTick, object->Name());
  }
  s.nextTick = now + scriptTickInterval;
}

void InputProcess(script& s) {
  if (StatePaused() || !MainIdle(s)) return;
  const mousePosition m = DisplayMouseGet(s);
  const int32_t set = InputSetGetActive();
  for (const workEntry& entry : WorkListBuild(set)) {
    const eventObject hit = ObjectAtMouse(s, m.x, m.y);
    switch (entry.kind) {
      case workPress: Press(s, set, entry, hit); break;
      case workMove: Move(s, hit, m.x, m.y); break;
      case workRelease: Release(s, set, entry, hit, m.x, m.y); break;
    }
    if (s.unloaded) return;
    s.lastMouseX = m.x;
    s.lastMouseY = m.y;
    s.hover = hit;
  }
  for (const auto& object : s.objects)
    if (object && object->ObjectType() == scriptObjectPointer)
      static_cast<TScriptObjectPointer*>(object.get())->MoveTo(m.windowX, m.windowY);
}

}  // namespace

void ScriptUpdate(scriptID id) {
  script* s = Find(id);
  if (!s || s->threads.empty()) return;
  if (s->threads[0].waiting) {
    ScriptThreadResume(id, -1);
    return;
  }
  BusyEnter(*s);
  TimerProcess(*s);
  if (!s->unloaded) InputProcess(*s);
  if (!s->unloaded) ScriptThreadsProcess(id);
  BusyLeave(*s);
}

void ScriptRender(scriptID id) {
  script* s = Find(id);
  if (s && s->root) s->root->Render();
}
