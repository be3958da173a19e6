// The record of every class read at every format version: fields present at
// a version take the written values, older ones keep the class's defaults.
// Also the common header and the tree operations.
#include <cmath>
#include <map>

#include "scriptTestFixture.h"

namespace {

// Most of the checks go through text: Fill writes a record and notes what should come back,
// FieldOf turns the read object into text, and the two strings are compared. FieldOf, DefaultFor
// and Fill must therefore spell a value in the same way, and a field added to a class layout needs
// an entry in FieldOf and, if it came after version 1, in DefaultFor too.
class ScriptObjects : public ScriptFixture {};

// Flattens a frame set into blend/memory/count, then a slash and mat file per frame, with a colon
// before each image. An empty set with both flags off gives "0/0/0", which is the text DefaultFor
// lists for absent pictures.
std::string Frames(const TScriptFrameSet& f) {
  std::string s = std::to_string(f.blend) + "/" + std::to_string(f.memory) + "/" + std::to_string(f.Count());
  for (const auto& frame : f.frames) {
    s += "/" + frame.matFile;
    for (const auto& image : frame.imageFiles) s += ":" + image;
  }
  return s;
}
std::string Join(const std::vector<std::string>& list) {
  std::string s;
  // The comma depends on the text so far being non-empty, so an empty name at the front leaves no
  // separator behind.
  for (const auto& n : list) s += (s.empty() ? "" : ",") + n;
  return s;
}
// Takes the widest integer so that bytes, flags and 32-bit numbers share one spelling; a bool
// comes out as 1 or 0, never as a word.
std::string N(int64_t v) { return std::to_string(v); }
// Positions that are floats in the object are compared with the whole number Fill wrote, so they
// are scaled back by 1000. Rounding hides the float error: 1.014 becomes "1014" even if the
// product is slightly off.
std::string Milli(float v) { return N(std::lround(v * 1000.0f)); }

// The value of a field of a read object, as text.
std::string FieldOf(TScriptObject* o, const std::string& f) {
  // The object's real class picks the table, and the lookup uses at(), so a field name missing
  // from a table throws and fails the test instead of passing as an empty string.
  if (auto* b = dynamic_cast<TScriptObjectButton*>(o)) {
    const std::map<std::string, std::string> m = {
        {"left", N(b->frames.left)}, {"top", N(b->frames.top)}, {"frame", N(b->frame)},
        {"visible", N(b->VisibleGet())}, {"enabled", N(b->EnabledGet())}, {"color", N(b->color)},
        {"alpha", N(b->alpha)}, {"fontFile", b->fontFile}, {"text", b->text}, {"textColor", N(b->textColor)},
        {"wrapWidth", N(b->wrapWidth)}, {"align", N(b->align)}, {"rotation", N(b->rotation)},
        {"offsetX", N(b->offsetX)}, {"offsetY", N(b->offsetY)}, {"frames", Frames(b->frames)}};
    return m.at(f);
  }
  if (auto* c = dynamic_cast<TScriptObjectColor*>(o)) {
    const std::map<std::string, std::string> m = {
        {"left", N(c->left)}, {"top", N(c->top)}, {"width", N(c->width)}, {"height", N(c->height)},
        {"color", N(c->color)}, {"alpha", N(c->alpha)}, {"visible", N(c->VisibleGet())},
        {"enabled", N(c->EnabledGet())}};
    return m.at(f);
  }
  if (auto* d = dynamic_cast<TScriptObjectDisplay*>(o)) {
    const std::map<std::string, std::string> m = {
        {"width", N(d->width)}, {"height", N(d->height)}, {"viewMode", N(d->viewMode)}};
    return m.at(f);
  }
  if (auto* i = dynamic_cast<TScriptObjectImage*>(o)) {
    const std::map<std::string, std::string> m = {
        {"left", N(i->frames.left)}, {"top", N(i->frames.top)}, {"rotation", N(i->rotation)}, {"frame", N(i->frame)},
        {"visible", N(i->VisibleGet())}, {"alpha", N(i->alpha)}, {"offsetX", N(i->offsetX)},
        {"offsetY", N(i->offsetY)}, {"color", N(i->color)}, {"frames", Frames(i->frames)}};
    return m.at(f);
  }
  if (auto* l = dynamic_cast<TScriptObjectLabel*>(o)) {
    const std::map<std::string, std::string> m = {
        {"left", N(l->left)}, {"top", N(l->top)}, {"fontFile", l->fontFile}, {"color", N(l->color)},
        {"alpha", N(l->alpha)}, {"text", l->text}, {"visible", N(l->VisibleGet())}, {"wrapWidth", N(l->wrapWidth)},
        {"wrapHeight", N(l->wrapHeight)}, {"wrapLineOffset", N(l->wrapLineOffset)},
        {"firstLine", N(l->firstLine)}, {"align", N(l->align)}};
    return m.at(f);
  }
  if (auto* l = dynamic_cast<TScriptObjectList*>(o)) {
    // One written position serves two frame sets here. Taking left from the cells and top from the
    // pictures checks that both sets receive it, also at versions where the pictures themselves
    // are absent.
    const std::map<std::string, std::string> m = {
        {"left", N(l->cells.left)}, {"top", N(l->pictures.top)}, {"kind", l->kind}, {"fontFile", l->fontFile},
        {"color", N(l->color)}, {"colorSelected", N(l->colorSelected)}, {"frame", N(l->frame)},
        {"frameSelected", N(l->frameSelected)}, {"frameMouseOver", N(l->frameMouseOver)},
        {"frameColor", N(l->frameColor)}, {"srcImagesColor", N(l->srcImagesColor)}, {"cellCount", N(l->cellCount)},
        {"visible", N(l->VisibleGet())}, {"enabled", N(l->EnabledGet())}, {"mat", l->matFile},
        {"textOffsetX", N(l->textOffsetX)}, {"textOffsetY", N(l->textOffsetY)}, {"textWidth", N(l->textWidth)},
        {"textMode", N(l->textMode)}, {"cells", Frames(l->cells)}, {"pictures", Frames(l->pictures)}};
    return m.at(f);
  }
  if (auto* p = dynamic_cast<TScriptObjectPointer*>(o)) {
    const std::map<std::string, std::string> m = {
        {"frame", N(p->frame)}, {"visible", N(p->VisibleGet())}, {"fadeOnIdle", N(p->fadeOnIdle)},
        {"fadeDelay", N(p->fadeDelay)}, {"fadeDuration", N(p->fadeDuration)}, {"clickX", N(p->clickX)},
        {"clickY", N(p->clickY)}, {"frames", Frames(p->frames)}};
    return m.at(f);
  }
  if (auto* s = dynamic_cast<TScriptObjectSlider*>(o)) {
    // As with the list, left is taken from the range and top from the slider, so the shared
    // position is checked in both frame sets.
    const std::map<std::string, std::string> m = {
        {"left", N(s->range.left)}, {"top", N(s->slider.top)}, {"frameRange", N(s->frameRange)},
        {"frameSlider", N(s->frameSlider)}, {"minValue", N(s->minValue)}, {"maxValue", N(s->maxValue)},
        {"value", N(s->value)}, {"sliderType", N(s->sliderType)}, {"visible", N(s->VisibleGet())},
        {"enabled", N(s->EnabledGet())}, {"pageType", N(s->pageType)}, {"pageSize", N(s->pageSize)},
        {"frameRangeCap1", N(s->frameRangeCap1)}, {"frameRangeCap2", N(s->frameRangeCap2)},
        {"frameSliderCap1", N(s->frameSliderCap1)}, {"frameSliderCap2", N(s->frameSliderCap2)},
        {"rangeSize", N(s->rangeSize)}, {"sliderSize", N(s->sliderSize)}, {"range", Frames(s->range)},
        {"slider", Frames(s->slider)}};
    return m.at(f);
  }
  if (auto* m = dynamic_cast<TScriptObjectMat*>(o)) {
    const std::map<std::string, std::string> v = {
        {"left", N(m->left)}, {"top", N(m->top)}, {"enabled", N(m->EnabledGet())}, {"fileName", m->fileName}};
    return v.at(f);
  }
  // This class has a single field to compare; another name gives "?", which shows up as a mismatch
  // in the failure message.
  if (auto* r = dynamic_cast<TScriptObjectRender*>(o)) return f == "appRoutineName" ? r->appRoutineName : "?";
  if (auto* a = dynamic_cast<TScriptObjectAnimatedTexture*>(o)) {
    // Triangles are compared by count, not by content, which is why Fill expects "1" after adding
    // one triangle.
    const std::map<std::string, std::string> m = {
        {"left", N(a->left)}, {"top", N(a->top)}, {"alpha", N(a->alpha)}, {"visible", N(a->VisibleGet())},
        {"texture", a->textureFile}, {"blend", N(a->blend)}, {"uvelocity", N(a->uvelocity)},
        {"vvelocity", N(a->vvelocity)}, {"uScale", N(a->uScale)}, {"vScale", N(a->vScale)},
        {"triangles", N(static_cast<int64_t>(a->triangles.size()))}};
    return m.at(f);
  }
  if (auto* a = dynamic_cast<TScriptObjectAppObj*>(o)) {
    const std::map<std::string, std::string> m = {
        {"enabled", N(a->EnabledGet())}, {"visible", N(a->VisibleGet())}, {"scriptAnimate", a->scriptAnimate},
        {"scriptInObject", a->scriptInObject}, {"scriptRender", a->scriptRender}};
    return m.at(f);
  }
  if (auto* c = dynamic_cast<TScriptObjectCamera*>(o)) {
    // The names of the viewed objects are joined with commas, in stored order, to match the
    // "FIRST,SECOND" that Fill expects for a name list.
    const std::map<std::string, std::string> m = {
        {"enabled", N(c->EnabledGet())}, {"viewLeft", N(c->viewLeft)}, {"viewTop", N(c->viewTop)},
        {"viewWidth", N(c->viewWidth)}, {"viewHeight", N(c->viewHeight)}, {"cameraX", N(c->cameraX)},
        {"cameraY", N(c->cameraY)}, {"zoomPct", N(c->zoomPct)}, {"objects", Join(c->viewNames)}};
    return m.at(f);
  }
  if (auto* s = dynamic_cast<TScriptObjectScene*>(o)) {
    const std::map<std::string, std::string> m = {
        {"enabled", N(s->EnabledGet())}, {"x", Milli(s->x)}, {"y", Milli(s->y)}, {"z", Milli(s->z)},
        {"matFile", s->matFile}, {"models", Join(s->modelNames)}};
    return m.at(f);
  }
  if (auto* d = dynamic_cast<TScriptObjectModel*>(o)) {
    const std::map<std::string, std::string> m = {
        {"enabled", N(d->EnabledGet())}, {"visible", N(d->VisibleGet())}, {"x", Milli(d->x)}, {"y", Milli(d->y)},
        {"z", Milli(d->z)}, {"pitch", N(d->pitch)}, {"yaw", N(d->yaw)}, {"roll", N(d->roll)},
        {"modelFile", d->modelFile}};
    return m.at(f);
  }
  // Reached when the object is null or of a class without a table above, since a dynamic_cast of a
  // null pointer gives null each time.
  return "?";
}

// Defaults of fields that a version does not have (by class and field).
std::string DefaultFor(int32_t type, const std::string& f, int32_t version) {
  // The key holds class and field because the same name can have different defaults: align is 1
  // for a button but 0 for a label.
  const std::map<std::pair<int32_t, std::string>, std::string> defaults = {
      {{scriptObjectButton, "color"}, "16777215"}, {{scriptObjectButton, "alpha"}, "255"},
      {{scriptObjectButton, "fontFile"}, ""}, {{scriptObjectButton, "text"}, ""},
      {{scriptObjectButton, "textColor"}, "0"}, {{scriptObjectButton, "wrapWidth"}, "0"},
      {{scriptObjectButton, "align"}, "1"}, {{scriptObjectButton, "rotation"}, "0"},
      {{scriptObjectButton, "offsetX"}, "0"}, {{scriptObjectButton, "offsetY"}, "0"},
      {{scriptObjectDisplay, "viewMode"}, "0"},
      {{scriptObjectImage, "offsetX"}, "0"}, {{scriptObjectImage, "offsetY"}, "0"},
      {{scriptObjectImage, "color"}, "16777215"},
      {{scriptObjectLabel, "alpha"}, "255"}, {{scriptObjectLabel, "wrapWidth"}, "0"},
      {{scriptObjectLabel, "wrapHeight"}, "0"}, {{scriptObjectLabel, "wrapLineOffset"}, "0"},
      {{scriptObjectLabel, "firstLine"}, "1"}, {{scriptObjectLabel, "align"}, "0"},
      {{scriptObjectList, "frameColor"}, "16777215"}, {{scriptObjectList, "srcImagesColor"}, "16777215"},
      {{scriptObjectList, "textOffsetX"}, "5"}, {{scriptObjectList, "textOffsetY"}, "0"},
      {{scriptObjectList, "textWidth"}, "0"}, {{scriptObjectList, "pictures"}, "0/0/0"},
      {{scriptObjectPointer, "fadeOnIdle"}, "0"}, {{scriptObjectPointer, "fadeDelay"}, "2000"},
      {{scriptObjectPointer, "fadeDuration"}, "1000"}, {{scriptObjectPointer, "clickX"}, "0"},
      {{scriptObjectPointer, "clickY"}, "0"},
      {{scriptObjectSlider, "pageType"}, "0"}, {{scriptObjectSlider, "pageSize"}, "0"},
      {{scriptObjectSlider, "frameRangeCap1"}, "-1"}, {{scriptObjectSlider, "frameRangeCap2"}, "-1"},
      {{scriptObjectSlider, "frameSliderCap1"}, "-1"}, {{scriptObjectSlider, "frameSliderCap2"}, "-1"},
      {{scriptObjectSlider, "rangeSize"}, "0"}, {{scriptObjectSlider, "sliderSize"}, "0"},
      {{scriptObjectAnimatedTexture, "uScale"}, "100"}, {{scriptObjectAnimatedTexture, "vScale"}, "100"},
      {{scriptObjectCamera, "zoomPct"}, "100"},
  };
  // The one default that depends on the version, so it cannot stand in the table: a list without
  // the field gets 2 from version 5 on and 0 before that.
  if (type == scriptObjectList && f == "textMode") return version >= 5 ? "2" : "0";
  // A missing entry throws, so a field with a later first version cannot be added to a layout
  // without stating its default here.
  return defaults.at({type, f});
}

// A distinctive value for every field, and what the read gives back.
void Fill(vmcObject& o, const vmcClassLayout& layout, std::map<std::string, std::string>& expect) {
  // Counts every field, whatever its kind, so a number's value follows from its place in the
  // layout.
  int k = 0;
  for (const auto& f : layout.fields) {
    ++k;
    switch (f.kind) {
      case vmcI32: {
        // Gives each number in a record its own value, so two swapped fields are noticed: the
        // first field gets 1007, the second 1014, the fifth 1035.
        int32_t v = 1000 + 7 * k;
        // Alpha is special in two classes, and the value is chosen to show how. An image keeps the
        // low byte, so 0x1234 reads back as 0x34, which is 52; an animated texture clamps, so 300
        // reads back as 255. Other classes return their alpha unchanged, even above 255.
        if (std::string(f.name) == "alpha" && (layout.type == scriptObjectImage || layout.type == scriptObjectAnimatedTexture))
          v = layout.type == scriptObjectImage ? 0x1234 : 300;  // low byte kept / clamped
        o.Set(f.name, v);
        // Must stay in step with the choice of v above: it repeats the same two cases and falls
        // back to v itself for the rest.
        expect[f.name] = N(layout.type == scriptObjectImage && std::string(f.name) == "alpha" ? 0x34
                           : layout.type == scriptObjectAnimatedTexture && std::string(f.name) == "alpha" ? 255
                                                                                                        : v);
        break;
      }
      case vmcU8:
        // A flag and a plain byte both print as "1", so the expected text does not depend on which
        // of them the object uses.
        o.Set(f.name, 1);
        expect[f.name] = "1";
        break;
      case vmcStr:
        // Each string field carries its own name as its value, so a string that lands in the wrong
        // field is recognisable. The list's kind needs a real word instead, and it is written in
        // lower case because the read returns it in upper case.
        o.SetString(f.name, std::string(f.name) == "kind" ? "horizontal" : f.name);
        expect[f.name] = std::string(f.name) == "kind" ? "HORIZONTAL" : f.name;
        break;
      case vmcFrames: {
        vmcFrameSet fs;
        fs.blend = 1;
        fs.memory = 1;
        // One frame has a mat and two images, the next has neither. The empty one must still count
        // and still add its slash, which is the last character of the expected text.
        fs.frames.push_back({"m.mat", {"one.png", "two.png"}});
        fs.frames.push_back({"", {}});
        o.SetFrames(f.name, fs);
        expect[f.name] = "1/1/2/m.mat:one.png:two.png/";
        break;
      }
      case vmcTriangles:
        o.triangles.push_back({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        expect[f.name] = "1";
        break;
      case vmcNames:
        // The mixed case is deliberate: names in a list come back in upper case.
        o.SetNames(f.name, {"first", "Second"});
        expect[f.name] = "FIRST,SECOND";
        break;
    }
  }
}

// Frame-set fields inside the record follow their own gates.
std::string FramesAt(const std::string& full, int32_t version) {
  // From version 8 the mat file of a frame is present too, so the set reads back exactly as it was
  // written.
  if (version >= 8) return version >= 3 ? full : version >= 2 ? "1/0/2/m.mat:one.png:two.png/" : full;
  // Blend is read from version 2 and memory from version 3; before that they are 0. Version 1 thus
  // gives "0/0/2/:one.png:two.png/", version 2 starts with "1/0/2" and versions 3 to 7 with
  // "1/1/2". The count and the images are there throughout.
  std::string s = version >= 3 ? "1/1/2" : version >= 2 ? "1/0/2" : "0/0/2";
  // Below version 8 the mat name is empty, so the colon of the first image directly follows the
  // slash.
  return s + "/:one.png:two.png/";
}

// Writes one file per version with an object of every class in it, loads it and compares each
// field, so the first version of every field is tested from both sides.
TEST_F(ScriptObjects, EveryClassAtEveryVersion) {
  // The region map compiles its map file; give the written default name one.
  folder.write("game/fileName", MatBuild(1, 1, {{0, ""}}, {{1, 0}}));
  for (int32_t version = 1; version <= 29; ++version) {
    SCOPED_TRACE(version);
    VmcWriter w(version);
    std::vector<std::map<std::string, std::string>> expected;
    for (const auto& layout : VmcClassLayouts()) {
      // Objects are added in layout order, and the checks below use the class type as the index
      // both of the object and of its expected values. The layouts must therefore be sorted by
      // type, starting at 0.
      vmcObject& o = w.Object(layout.type, std::string("o") + layout.name);
      expected.emplace_back();
      Fill(o, layout, expected.back());
    }
    scriptID id = Load(w, "v" + std::to_string(version) + ".vmc");
    // A failed load stops the test at once, with the first logged error as the message, because
    // the lookups below need a valid script.
    ASSERT_NE(id, 0) << (Errors().empty() ? "" : Errors()[0]);
    for (const auto& layout : VmcClassLayouts()) {
      TScriptObject* o = ScriptObjectGet(id, layout.type);
      // Also confirms that index and type agree, without which the expected values of another
      // class would be compared.
      ASSERT_EQ(o->ObjectType(), layout.type);
      for (const auto& f : layout.fields) {
        SCOPED_TRACE(std::string(layout.name) + "." + f.name);
        // The writer is given every field at every version; the field's first version decides
        // whether the written value or the default must come back.
        std::string want = version >= f.minVersion ? expected[layout.type][f.name] : DefaultFor(layout.type, f.name, version);
        // A frame set that is present can still lack parts of its contents, so its expected text
        // is reduced a second time by version.
        if (f.kind == vmcFrames && version >= f.minVersion) want = FramesAt(want, version);
        EXPECT_EQ(FieldOf(o, f.name), want);
      }
    }
    ScriptUnload(id);
  }
}

// The same header is written at each version, mostly with the opposite of the defaults, so a field
// that is wrongly read or wrongly skipped changes the result.
TEST_F(ScriptObjects, CommonHeaderByVersion) {
  struct headerCase {
    int32_t version;
    int32_t order;
    bool left, right, top, bottom, capture;
  };
  // The versions lie on both sides of the two gates. Order counts from version 4, so version 3
  // gives 0 and not the written 12; anchors and mouse capture count from 23, and until then the
  // object is anchored left and top without capture.
  const headerCase cases[] = {{3, 0, true, false, true, false, false},
                              {4, 12, true, false, true, false, false},
                              {22, 12, true, false, true, false, false},
                              {23, 12, false, true, false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    VmcWriter w(c.version);
    vmcObject& o = w.Object(scriptObjectColor, "Header");
    o.displayId = 3;
    o.order = 12;
    o.anchorLeft = 0;
    o.anchorRight = 1;
    o.anchorTop = 0;
    // Not 1 on purpose: a byte other than zero must read as true.
    o.anchorBottom = 7;
    o.captureMouse = 1;
    scriptID id = Load(w, "h" + std::to_string(c.version) + ".vmc");
    ASSERT_NE(id, 0);
    TScriptObject* obj = ScriptObjectGet(id, 0);
    // The name was written as "Header"; the read turns it into upper case, while the file name
    // below keeps its spelling.
    EXPECT_EQ(obj->Name(), "HEADER");
    EXPECT_EQ(obj->ScriptFile(), "h" + std::to_string(c.version) + ".vmc");
    // The display number has no gate among these versions and must be 3 in all four cases.
    EXPECT_EQ(obj->DisplayIdGet(), 3);
    EXPECT_EQ(obj->OrderGet(), c.order);
    EXPECT_EQ(obj->AnchorLeft(), c.left);
    EXPECT_EQ(obj->AnchorRight(), c.right);
    EXPECT_EQ(obj->AnchorTop(), c.top);
    EXPECT_EQ(obj->AnchorBottom(), c.bottom);
    EXPECT_EQ(obj->CaptureMouseGet(), c.capture);
  }
}

// Routine names in a record are resolved during the load, so the registrations have to come before
// it. The cases are a match, a routine of the wrong kind, an unknown name and a name known to
// another registry.
TEST_F(ScriptObjects, ReadLeavesListStateEmptyAndRoutinesBound) {
  ASSERT_TRUE(ScriptAppRenderRoutineRegister("AppPaint", [](uint8_t, const std::string&) {}));
  ASSERT_TRUE(ScriptAppRoutineRegister("AppPlain", [](scriptID, threadID) { return 1; }));
  ASSERT_TRUE(ScriptAppObjInObjectRegister("AppHit", [](const std::string&, int32_t, int32_t) { return true; }));
  VmcWriter w;
  // Differs from the registered spelling, which shows that the lookup ignores case.
  w.Object(scriptObjectRender, "paint").SetString("appRoutineName", "apppaint");
  w.Object(scriptObjectRender, "plain").SetString("appRoutineName", "AppPlain");
  w.Object(scriptObjectRender, "none").SetString("appRoutineName", "AppNone");
  vmcObject& app = w.Object(scriptObjectAppObj, "app");
  app.SetString("scriptInObject", "APPHIT");
  // This name exists, but among the hit tests, so the animate routine must remain null.
  app.SetString("scriptAnimate", "AppHit");
  w.Object(scriptObjectList, "list");
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  // Object indexes follow the order in which the writer added them; the unchecked casts here
  // depend on that.
  EXPECT_NE(static_cast<TScriptObjectRender*>(ScriptObjectGet(id, 0))->procedure, nullptr);
  EXPECT_EQ(static_cast<TScriptObjectRender*>(ScriptObjectGet(id, 1))->procedure, nullptr);
  EXPECT_EQ(static_cast<TScriptObjectRender*>(ScriptObjectGet(id, 2))->procedure, nullptr);
  auto* a = static_cast<TScriptObjectAppObj*>(ScriptObjectGet(id, 3));
  EXPECT_NE(a->inObjectRoutine, nullptr);
  EXPECT_EQ(a->animateRoutine, nullptr);  // nothing registers animate routines
  EXPECT_EQ(a->renderRoutine, nullptr);
  auto* l = static_cast<TScriptObjectList*>(ScriptObjectGet(id, 4));
  // A freshly read list has no item under the mouse, which is -1, while its selection starts at
  // item 0.
  EXPECT_EQ(l->itemUnderMouse, -1);
  EXPECT_EQ(l->selected, 0);
  EXPECT_TRUE(l->itemTexts.empty());
  // A routine of the wrong kind is reported, but the unknown "AppNone" and the unmatched animate
  // name leave no message.
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "TScriptObjectRender.Read - App routine \"AppPlain\" is not a render procedure."}));
}

// Builds root with children a and c, and b below a, then changes parents and orders step by step.
// Each check depends on the state left by the one before.
TEST_F(ScriptObjects, TreeOperations) {
  TScriptObject root("root", "f.vmc"), a("a", "f.vmc"), b("b", "f.vmc"), c("c", "f.vmc");
  a.ParentSet(&root);
  b.ParentSet(&a);
  c.ParentSet(&root);
  EXPECT_EQ(a.Parent(), &root);
  EXPECT_EQ(root.Children().size(), 2u);
  // Making an ancestor a child is refused and changes nothing.
  MarkLog();
  a.ParentSet(&b);
  EXPECT_EQ(a.Parent(), &root);
  // An object counts as its own descendant here, so it is refused with the same message, naming
  // "B" twice.
  EXPECT_FALSE(b.ChildAdd(&b));
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "TScriptObject.ChildAdd - Object \"A\" attempted to make itself a child of its descendant "
                          "\"B\".  Circular hirearchies not allowed.",
                          "TScriptObject.ChildAdd - Object \"B\" attempted to make itself a child of its descendant "
                          "\"B\".  Circular hirearchies not allowed."}));
  // Moving an object takes it out of its old parent.
  c.ParentSet(&a);
  // The child counts move together: root goes from 2 to 1 and a from 1 to 2.
  EXPECT_EQ(root.Children().size(), 1u);
  EXPECT_EQ(a.Children().size(), 2u);
  // Found although c now sits below a, so the search goes deeper than the direct children.
  EXPECT_EQ(root.FindByName("C"), &c);
  EXPECT_EQ(root.FindByName("c"), nullptr);  // exact comparison
  // Equal orders keep their order through every sort; OrderSet re-sorts.
  c.OrderSet(-1);
  // With -1 against b's 0, c moves to the front although it was added later.
  EXPECT_EQ(a.Children()[0].object, &c);
  c.OrderSet(0);  // equal to b now: the sort keeps the current order
  EXPECT_EQ(a.Children()[0].object, &c);
  b.OrderSet(0);
  EXPECT_EQ(a.Children()[0].object, &c);
  // Attributes 251 to 255.
  TScriptParameter yes = TScriptParameter::CreateBoolean(true), five = TScriptParameter::CreateString("5");
  b.AttributeSet(scriptAttributeAnchorRight, &yes);
  EXPECT_TRUE(b.AttributeGet(scriptAttributeAnchorRight)->AsBoolean());
  // The attribute accepts a string and converts it, so "5" becomes order 5 and b must stand after
  // c, whose order is 0.
  b.AttributeSet(scriptAttributeOrder, &five);
  EXPECT_EQ(b.AttributeGet(scriptAttributeOrder)->AsInteger(), 5);
  EXPECT_EQ(a.Children()[1].object, &b);
  // A null parameter leaves the order as it was instead of resetting it to 0.
  b.AttributeSet(scriptAttributeOrder, nullptr);
  EXPECT_EQ(b.OrderGet(), 5);
  // An attribute the base class does not know yields an empty optional, so callers have to test it
  // before they dereference it.
  EXPECT_FALSE(b.AttributeGet(0).has_value());
  // The base hit test never returns the object itself.
  EXPECT_EQ(root.ObjectAt(0, 0), nullptr);
}

TEST_F(ScriptObjects, StableSort) {
  TScriptObject o1("1", ""), o2("2", ""), o3("3", ""), o4("4", "");
  // Two pairs share an order, and the input alternates between them. Sorting must give o2, o4, o1,
  // o3: lower orders first, and within a pair the order of the input.
  std::vector<scriptObjectEntry> e = {{2, &o1}, {1, &o2}, {2, &o3}, {1, &o4}};
  ScriptObjectEntriesSort(e);
  EXPECT_EQ(e[0].object, &o2);
  EXPECT_EQ(e[1].object, &o4);
  EXPECT_EQ(e[2].object, &o1);
  EXPECT_EQ(e[3].object, &o3);
}

}  // namespace
