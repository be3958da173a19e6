// fwkScriptObjectsRead: the fifteen classes' constructors and record readers.
//
// Each Read first reads the common header, then the class's fields in file
// order. A field present only from some version on is read only from that
// version and otherwise keeps the default this file gives it beside the read.
// Failures log "<Class>.Read - Unable to read object attribute "<name>"."
// (some classes add " for object "<NAME>"") and fail the read.
#include "fwkScript.h"
#include "fwkScriptObjectsInternal.h"
#include "fwkUtilities.h"

namespace {

// Field reads of one record, logging the class's message on failure.
class recordReader {
 public:
  // The class name is kept as a bare pointer, so it must outlive the reader; the callers here pass
  // string literals. The object name is copied.
  recordReader(dataFileId file, const char* className, const std::string& objectName, bool forObject)
      : file_(file), className_(className), objectName_(objectName), forObject_(forObject) {}

  // A failed read goes through Failed, which returns false after logging. Fields can therefore be
  // chained with && or ||: the chain stops at the first failure, logs one message, and reads
  // nothing past it.
  bool I32(int32_t& value, const char* name) { return DataFileReadI32(file_, value) || Failed(name); }
  bool U8(uint8_t& value, const char* name) { return DataFileReadU8(file_, value) || Failed(name); }
  // A flag takes one byte, and any value but 0 counts as true. On a failed read the caller's bool
  // is left as it was.
  bool Flag(bool& value, const char* name) {
    uint8_t v;
    if (!DataFileReadU8(file_, v)) return Failed(name);
    value = v != 0;
    return true;
  }
  // Success is a status of exactly 1. Any other status, including the starting 0, is reported as a
  // failed field.
  bool Str(std::string& value, const char* name) {
    int32_t status = 0;
    ScriptFileReadString(file_, value, status);
    return status == 1 || Failed(name);
  }
  // A position in thousandths, kept as a float.
  bool Thousandths(float& value, const char* name) {
    // Goes through I32 so that a failure is logged under the same field name. The value is turned
    // into a float before the division, which keeps the fraction: 1500 becomes 1.5, where an
    // integer division would give 1.
    int32_t v;
    if (!I32(v, name)) return false;
    value = static_cast<float>(v) / 1000.0f;
    return true;
  }
  // Names the object in this field's message only (used by the button).
  void ForObject(bool forObject) { forObject_ = forObject; }
  // Returns false in both branches so that a caller can log and give up in one return statement.
  bool Failed(const std::string& name) const {
    if (forObject_) ScriptObjectLog(objectMsg::ReadAttributeForObject, {className_, name, objectName_});
    else ScriptObjectLog(objectMsg::ReadAttribute, {className_, name});
    return false;
  }
  dataFileId File() const { return file_; }

 private:
  dataFileId file_;
  const char* className_;
  std::string objectName_;
  bool forObject_;
};

// Reads a count and then that many strings, adding each in upper case to names. The vector is not
// cleared here, so callers empty it first or a second read would append to the old list. If a name
// fails, those read before it stay in the vector.
bool ReadCountedNames(dataFileId file, std::vector<std::string>& names, const char* className,
                      const char* countName, objectMsg itemMessage) {
  recordReader r(file, className, "", false);
  int32_t count;
  // A negative count is refused, and so is one larger than the number of bytes left in the file.
  // This stops a damaged count before it can drive a very long loop. It is logged like an
  // unreadable count.
  if (!DataFileReadI32(file, count) || count < 0 || count > ScriptFileBytesLeft(file)) return r.Failed(countName);
  for (int32_t i = 0; i < count; ++i) {
    std::string name;
    int32_t status = 0;
    ScriptFileReadString(file, name, status);
    if (status != 1) {
      // The message gives the position of the bad name, counted from 0.
      ScriptObjectLog(itemMessage, {std::to_string(i)});
      return false;
    }
    names.push_back(UtilUpperCase(name));
  }
  return true;
}

}  // namespace

// --- constructors ------------------------------------------------------------------

TScriptObjectButton::TScriptObjectButton(const std::string& n, const std::string& f)
    : TScriptObjectFramed(n, f, scriptObjectButton, 1) {}
TScriptObjectColor::TScriptObjectColor(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectColor) {}
TScriptObjectDisplay::TScriptObjectDisplay(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectDisplay) {}
TScriptObjectImage::TScriptObjectImage(const std::string& n, const std::string& f)
    : TScriptObjectFramed(n, f, scriptObjectImage, 0) {}
TScriptObjectLabel::TScriptObjectLabel(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectLabel) {}
TScriptObjectList::TScriptObjectList(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectList) {}
TScriptObjectPointer::TScriptObjectPointer(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectPointer) {}
TScriptObjectSlider::TScriptObjectSlider(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectSlider) {}
TScriptObjectMat::TScriptObjectMat(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectMat) {}
TScriptObjectRender::TScriptObjectRender(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectRender) {}
TScriptObjectAnimatedTexture::TScriptObjectAnimatedTexture(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectAnimatedTexture) {}
TScriptObjectAppObj::TScriptObjectAppObj(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectAppObj) {}
TScriptObjectCamera::TScriptObjectCamera(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectCamera) {}
TScriptObjectScene::TScriptObjectScene(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectScene) {}
TScriptObjectModel::TScriptObjectModel(const std::string& n, const std::string& f)
    : TScriptObject(n, f, scriptObjectModel) {}

namespace {
// Gives every class a plain function with the same signature. A constructor's address cannot be
// taken, so the table below holds pointers to these instead.
template <typename T>
std::unique_ptr<TScriptObject> Make(const std::string& name, const std::string& file) {
  return std::make_unique<T>(name, file);
}
using objectFactory = std::unique_ptr<TScriptObject> (*)(const std::string&, const std::string&);
// Indexed by object type.
const objectFactory objectFactories[scriptObjectTypeCount] = {
    Make<TScriptObjectButton>,  Make<TScriptObjectColor>,          Make<TScriptObjectDisplay>,
    Make<TScriptObjectImage>,   Make<TScriptObjectLabel>,          Make<TScriptObjectList>,
    Make<TScriptObjectPointer>, Make<TScriptObjectSlider>,         Make<TScriptObjectMat>,
    Make<TScriptObjectRender>,  Make<TScriptObjectAnimatedTexture>, Make<TScriptObjectAppObj>,
    Make<TScriptObjectCamera>,  Make<TScriptObjectScene>,          Make<TScriptObjectModel>,
};
}  // namespace

// Builds an object of the given type that has its name and script file but none of its record yet;
// Read fills that in. A type outside the table gives a null pointer. The table must have a row for
// each type in the order of the type numbers, since a row left out at the end would be a null
// function pointer.
std::unique_ptr<TScriptObject> ScriptObjectCreate(int32_t type, const std::string& name,
                                                  const std::string& scriptFile) {
  if (type < 0 || type >= scriptObjectTypeCount) return nullptr;
  return objectFactories[type](name, scriptFile);
}

// --- records -----------------------------------------------------------------------

bool TScriptObjectButton::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectButton", name_, false);
  int32_t left, top;
  if (!r.I32(left, "left")) return false;
  // Only a failure on left is logged without the object's name. From top onwards the messages
  // include it.
  r.ForObject(true);
  if (!r.I32(top, "top") || !r.I32(frame, "frame") || !r.Flag(visible_, "visible") ||
      !r.Flag(enabled_, "enabled"))
    return false;
  // The button has no left and top of its own in this method: the frame set holds the position, so
  // the two values go through locals.
  frames.LeftSet(left);
  frames.TopSet(top);
  // Records older than version 26 get white at full opacity.
  color = 0xFFFFFF;
  alpha = 255;
  // The color fields arrived in version 26 but sit in the record before the text fields of version
  // 11. The checks follow file order, not version order, and swapping them would read every later
  // field from the wrong place.
  if (version >= 26) {
    uint8_t a;
    if (!r.I32(color, "color") || !r.U8(a, "alpha")) return false;
    alpha = a;
  }
  if (version >= 11 && (!r.Str(fontFile, "font file name") || !r.Str(text, "text") ||
                        !r.I32(textColor, "textColor") || !r.I32(wrapWidth, "wrapWidth")))
    return false;
  // Below version 22 the button's align is 1, while the label's default is 0. The field is read
  // directly instead of through the reader because its failure has a message of its own.
  align = 1;
  if (version >= 22 && !DataFileReadI32(file, align)) {
    ScriptObjectLog(objectMsg::ButtonAlign, {name_});
    return false;
  }
  if (version >= 28 && (!r.I32(rotation, "rotation") || !r.I32(offsetX, "offsetX") || !r.I32(offsetY, "offsetY")))
    return false;
  return ScriptFileReadFrames(file, version, frames);
}

bool TScriptObjectColor::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectColor", name_, false);
  // These fields are in the record at every version, so there are no defaults to set. The color
  // object's alpha is kept exactly as read, unlike the image's, which is masked, and the animated
  // texture's, which is clamped.
  return r.I32(left, "left") && r.I32(top, "top") && r.I32(width, "width") && r.I32(height, "height") &&
         r.I32(color, "color") && r.I32(alpha, "alpha") && r.Flag(visible_, "visible") &&
         r.Flag(enabled_, "enabled");
}

bool TScriptObjectDisplay::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectDisplay", name_, false);
  viewMode = 0;
  // For version 0 or 1 the test is true at once, so viewMode is not read and stays 0. Reading it
  // there would take bytes that belong to the next record.
  return r.I32(width, "width") && r.I32(height, "height") && (version < 2 || r.I32(viewMode, "viewMode"));
}

void TScriptObjectDisplay::DisplaySizeGet(int32_t& w, int32_t& h, int32_t& mode) {
  w = width;
  h = height;
  mode = viewMode;
}

bool TScriptObjectImage::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectImage", name_, false);
  int32_t left, top;
  if (!r.I32(left, "left") || !r.I32(top, "top") || !r.I32(rotation, "rotation") || !r.I32(frame, "frame") ||
      !r.Flag(visible_, "visible") || !r.I32(alpha, "alpha"))
    return false;
  // Alpha is stored as a full integer but only its low byte is kept. Values out of range therefore
  // wrap and are not limited: 256 becomes 0, 300 becomes 44 and -1 becomes 255.
  alpha &= 0xFF;
  frames.LeftSet(left);
  frames.TopSet(top);
  // Records before version 13 have no offsets and get 0 for both. The color added in version 18
  // follows them and falls back to white.
  offsetX = offsetY = 0;
  if (version >= 13 && (!r.I32(offsetX, "offsetX") || !r.I32(offsetY, "offsetY"))) return false;
  color = 0xFFFFFF;
  if (version >= 18 && !r.I32(color, "color")) return false;
  return ScriptFileReadFrames(file, version, frames);
}

bool TScriptObjectLabel::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectLabel", name_, false);
  if (!r.I32(left, "left") || !r.I32(top, "top") || !r.Str(fontFile, "file name") || !r.I32(color, "color"))
    return false;
  // From version 9 a single alpha byte lies between the color and the text. Older records go
  // straight from color to text and are fully opaque.
  alpha = 255;
  if (version >= 9) {
    uint8_t a;
    if (!r.U8(a, "alpha")) return false;
    alpha = a;
  }
  if (!r.Str(text, "text") || !r.Flag(visible_, "visible")) return false;
  // All the optional layout fields get their defaults first, so each check below only has to
  // overwrite what its version holds. firstLine starts at 1, the others at 0.
  wrapWidth = wrapHeight = wrapLineOffset = align = 0;
  firstLine = 1;
  // The fields of versions 4 and 10 alternate in the record, so checks with the same version
  // cannot be merged. A version 4 record has wrapLineOffset right after wrapWidth; a version 10
  // record has wrapHeight between them and firstLine after them.
  if (version >= 4 && !r.I32(wrapWidth, "wrapWidth")) return false;
  if (version >= 10 && !r.I32(wrapHeight, "wrapHeight")) return false;
  if (version >= 4 && !r.I32(wrapLineOffset, "wrapLineOffset")) return false;
  if (version >= 10 && !r.I32(firstLine, "firstLine")) return false;
  if (version >= 14 && !r.I32(align, "align")) return false;
  return true;
}

bool TScriptObjectList::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectList", name_, false);
  int32_t left, top;
  std::string readKind;
  if (!r.I32(left, "left") || !r.I32(top, "top") || !r.Str(readKind, "kind")) return false;
  // The kind is accepted in any letter case and stored in upper case. Any other word fails the
  // read before the member is changed, so kind holds one of the two words after a successful read.
  readKind = UtilUpperCase(readKind);
  if (readKind != "HORIZONTAL" && readKind != "VERTICAL") {
    ScriptObjectLog(objectMsg::ListKind, {readKind});
    return false;
  }
  kind = readKind;
  // Cells and pictures start from the same corner, so both frame sets get the one position in the
  // record.
  cells.LeftSet(left);
  cells.TopSet(top);
  pictures.LeftSet(left);
  pictures.TopSet(top);
  if (!r.Str(fontFile, "file name") || !r.I32(color, "color") || !r.I32(colorSelected, "colorSelected") ||
      !r.I32(frame, "frame") || !r.I32(frameSelected, "frameSelected") || !r.I32(frameMouseOver, "frameMouseOver"))
    return false;
  // The two tints came in at versions 19 and 24 and default to white. They stand in the middle of
  // the record, ahead of cellCount, so they must be read before it.
  frameColor = srcImagesColor = 0xFFFFFF;
  if (version >= 19 && !r.I32(frameColor, "frameColor")) return false;
  if (version >= 24 && !r.I32(srcImagesColor, "srcImagesColor")) return false;
  if (!r.I32(cellCount, "cellCount") || !r.Flag(visible_, "visible") || !r.Flag(enabled_, "enabled") ||
      !r.Str(matFile, "mat"))
    return false;
  textOffsetX = 5;
  textOffsetY = 0;
  textWidth = 0;
  // The default depends on the version: 0 before version 5 and 2 for versions 5 to 9. From version
  // 10 the record holds the mode itself and replaces the 2.
  textMode = version >= 5 ? 2 : 0;
  if (version >= 4 && (!r.I32(textOffsetX, "textOffsetX") || !r.I32(textOffsetY, "textOffsetY"))) return false;
  if (version >= 5 && !r.I32(textWidth, "textWidth")) return false;
  if (version >= 10 && !r.U8(textMode, "textMode")) return false;
  if (!ScriptFileReadFrames(file, version, cells)) return false;
  // Records before version 7 end with the cell frames, so the picture frames must not be looked
  // for there.
  if (version >= 7 && !ScriptFileReadFrames(file, version, pictures)) return false;
  // These values are not in the record. They are reset so that a list read again does not keep
  // texts, a selection or a scroll place from its earlier contents.
  itemTexts.clear();
  firstVisible = 0;
  selected = 0;
  itemUnderMouse = -1;
  regionName.clear();
  return true;
}

bool TScriptObjectPointer::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "ScriptFileReadObjectPointer", name_, false);
  // The pointer's messages carry a routine name of their own, without ".Read".
  auto failed = [](const char* name) {
    ScriptObjectLog(objectMsg::PointerAttribute, {name});
    return false;
  };
  if (!DataFileReadI32(file, frame)) return failed("frame");
  uint8_t v;
  if (!DataFileReadU8(file, v)) return failed("visible");
  visible_ = v != 0;
  // Below version 16 the pointer does not fade, and the delay and duration are still given values,
  // 2000 and 1000. From version 16 all three come from the record.
  fadeOnIdle = false;
  fadeDelay = 2000;
  fadeDuration = 1000;
  if (version >= 16) {
    if (!DataFileReadU8(file, v)) return failed("fadeOnIdle");
    fadeOnIdle = v != 0;
    if (!DataFileReadI32(file, fadeDelay)) return failed("fadeDelay");
    if (!DataFileReadI32(file, fadeDuration)) return failed("fadeDuration");
  }
  // A pointer older than version 17 has its click point at 0, 0.
  clickX = clickY = 0;
  if (version >= 17) {
    if (!DataFileReadI32(file, clickX)) return failed("clickX");
    if (!DataFileReadI32(file, clickY)) return failed("clickY");
  }
  return ScriptFileReadFrames(file, version, frames);
}

bool TScriptObjectSlider::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectSlider", name_, false);
  int32_t left, top;
  if (!r.I32(left, "left") || !r.I32(top, "top") || !r.I32(frameRange, "frameRange") ||
      !r.I32(frameSlider, "frameSlider") || !r.I32(minValue, "minValue") || !r.I32(maxValue, "maxValue") ||
      !r.I32(value, "value") || !r.I32(sliderType, "sliderType") || !r.Flag(visible_, "visible") ||
      !r.Flag(enabled_, "enabled"))
    return false;
  // The track and the thumb are given the same corner. The thumb's offset along the track is
  // measured from it, so the two sets must start out together.
  range.LeftSet(left);
  range.TopSet(top);
  slider.LeftSet(left);
  slider.TopSet(top);
  pageType = pageSize = 0;
  if (version >= 15 && (!r.I32(pageType, "pageType") || !r.I32(pageSize, "pageSize"))) return false;
  // Before version 21 the four cap frames are -1, which is no frame number since those start at 1,
  // and both stretch sizes are 0.
  frameRangeCap1 = frameRangeCap2 = frameSliderCap1 = frameSliderCap2 = -1;
  rangeSize = sliderSize = 0;
  if (version >= 21 &&
      (!r.I32(frameRangeCap1, "frameRangeCap1") || !r.I32(frameRangeCap2, "frameRangeCap2") ||
       !r.I32(frameSliderCap1, "frameSliderCap1") || !r.I32(frameSliderCap2, "frameSliderCap2") ||
       !r.I32(rangeSize, "rangeSize") || !r.I32(sliderSize, "sliderSize")))
    return false;
  // Whether the thumb is held is state of the running program, not part of the record, so a fresh
  // read starts with it released.
  thumbGrabbed = false;
  // The range frames come first in the file. If they fail, the slider frames are not attempted,
  // because the file position would no longer be known.
  return ScriptFileReadFrames(file, version, range) && ScriptFileReadFrames(file, version, slider);
}

bool TScriptObjectMat::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectMat", name_, false);
  if (!r.I32(left, "left") || !r.I32(top, "top") || !r.Flag(enabled_, "enabled") || !r.Str(fileName, "file name"))
    return false;
  // The region is not in the record; it is put to -1 here. Only the mat's file name is read, and
  // the file is not opened in this method.
  region = -1;
  return true;
}

bool TScriptObjectRender::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectRender", name_, false);
  if (!r.Str(appRoutineName, "appRoutineName")) return false;
  // Cleared first so that a second read cannot leave the routine of an earlier name bound.
  procedure = nullptr;
  const int32_t entry = ScriptRoutineFind(appRoutineName);
  // A name that is not found is no error: the record still reads successfully and procedure stays
  // null, with no message. A name registered as another kind of routine is logged, and procedure
  // stays null there too. Code that uses procedure has to allow for null.
  if (entry >= 0) {
    if (ScriptRoutineKindGet(entry) == scriptRoutineRenderProcedure)
      procedure = ScriptRoutineRenderProcedureGet(entry);
    else
      ScriptObjectLog(objectMsg::RenderNotProcedure, {appRoutineName});
  }
  return true;
}

bool TScriptObjectAnimatedTexture::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectAnimatedTexture", name_, false);
  if (!r.I32(left, "left") || !r.I32(top, "top") || !r.I32(alpha, "alpha") || !r.Flag(visible_, "visible") ||
      !r.Str(textureFile, "texture") || !r.U8(blend, "blend") || !r.I32(uvelocity, "uvelocity") ||
      !r.I32(vvelocity, "vvelocity"))
    return false;
  // Out of range alpha is limited here, not wrapped as for the image: 300 becomes 255 and -5
  // becomes 0.
  alpha = UtilClamp(alpha, 0, 255);
  // Records before version 19 get a scale of 100 on both axes. The triangles come last in every
  // version.
  uScale = vScale = 100;
  if (version >= 19 && (!r.I32(uScale, "uScale") || !r.I32(vScale, "vScale"))) return false;
  return ScriptFileReadTrianglesData(file, triangles);
}

// Keeps the three routine names and also looks each one up straight away. A routine has to be
// registered before the record is read for this lookup to bind it.
bool TScriptObjectAppObj::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectAppObj", name_, false);
  if (!r.Flag(enabled_, "enabled") || !r.Flag(visible_, "visible") || !r.Str(scriptAnimate, "scriptAnimate") ||
      !r.Str(scriptInObject, "scriptInObject") || !r.Str(scriptRender, "scriptRender"))
    return false;
  // Empty or unregistered names bind nothing.
  animateRoutine = ScriptAppObjRoutineAnimateGet(ScriptAppObjRoutineAnimateFind(scriptAnimate));
  inObjectRoutine = ScriptAppObjRoutineInObjectGet(ScriptAppObjRoutineInObjectFind(scriptInObject));
  renderRoutine = ScriptAppObjRoutineRenderGet(ScriptAppObjRoutineRenderFind(scriptRender));
  return true;
}

bool TScriptObjectCamera::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  // ReadCountedNames appends, so the old names have to go first.
  viewNames.clear();
  recordReader r(file, "TScriptObjectCamera", name_, false);
  if (!r.Flag(enabled_, "enabled") || !r.I32(viewLeft, "viewLeft") || !r.I32(viewTop, "viewTop") ||
      !r.I32(viewWidth, "viewWidth") || !r.I32(viewHeight, "viewHeight") || !r.I32(cameraX, "cameraX") ||
      !r.I32(cameraY, "cameraY"))
    return false;
  // The zoom is 100 below version 21. From then on it lies between the camera position and the
  // name list, so it must be read before the count.
  zoomPct = 100;
  if (version >= 21 && !r.I32(zoomPct, "zoomPct")) return false;
  // This gives the camera names only. The objects themselves enter view_ through CameraChildAdd.
  return ReadCountedNames(file, viewNames, "TScriptObjectCamera", "objectCount", objectMsg::CameraObjectName);
}

// An index below 0 or past the end gives an empty string. The size is cast to a signed type so
// that both sides of the comparison are signed.
std::string TScriptObjectCamera::ObjectNameGet(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(viewNames.size()) ? viewNames[index] : std::string();
}

// Adds an object to the camera's view and returns true only if it was added. The entry keeps the
// pointer, and ViewSort later calls through it, so the object must stay alive as long as its entry
// does.
bool TScriptObjectCamera::CameraChildAdd(TScriptObject* object) {
  if (!object) return false;
  if (object == this) {
    ScriptObjectLog(objectMsg::CameraOwnView, {name_});
    return false;
  }
  // An ancestor contains the camera, so showing it would put the camera inside its own view,
  // without end. This is logged, as is the camera itself above.
  if (object->IsAncestorOf(this)) {
    ScriptObjectLog(objectMsg::CameraCircular, {object->Name(), name_});
    return false;
  }
  // An object already in the view is refused without a message, which keeps one entry for each
  // object. ViewOrderChanged depends on that when it stops at the first match.
  for (const auto& entry : view_)
    if (entry.object == object) return false;
  // The entry goes to the end with the order the object has now, and nothing is sorted here.
  // ViewSort has to run before the list is in drawing order.
  view_.push_back({object->OrderGet(), object});
  return true;
}

void TScriptObjectCamera::ViewSort() {
  // Each entry holds a copy of its object's order, which may have changed since it was added. The
  // copies are refreshed first, or the sort would use old values.
  for (auto& entry : view_) entry.order = entry.object->OrderGet();
  ScriptObjectEntriesSort(view_);
}

// Updates the copied order of one object and sorts again. An object that is not in this view
// changes nothing and costs no sort.
void TScriptObjectCamera::ViewOrderChanged(TScriptObject* object, int32_t order) {
  for (auto& entry : view_)
    if (entry.object == object) {
      entry.order = order;
      ScriptObjectEntriesSort(view_);
      return;
    }
}

bool TScriptObjectScene::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectScene", name_, false);
  // Emptied before the names are appended below, so a scene read twice does not list its models
  // twice.
  modelNames.clear();
  if (!r.Flag(enabled_, "enabled") || !r.Thousandths(x, "x") || !r.Thousandths(y, "y") ||
      !r.Thousandths(z, "z") || !r.Str(matFile, "matFile"))
    return false;
  if (!ReadCountedNames(file, modelNames, "TScriptObjectScene", "modelCount", objectMsg::SceneModelName)) return false;
  // Not part of the record; each successful read starts with it off.
  scriptFlag = false;
  return true;
}

bool TScriptObjectModel::Read(dataFileId file, int32_t version) {
  if (!TScriptObject::Read(file, version)) return false;
  recordReader r(file, "TScriptObjectModel", name_, false);
  // The position is stored in thousandths and becomes a float, while pitch, yaw and roll are kept
  // as the integers in the file.
  return r.Flag(enabled_, "enabled") && r.Flag(visible_, "visible") && r.Thousandths(x, "x") &&
         r.Thousandths(y, "y") && r.Thousandths(z, "z") && r.I32(pitch, "pitch") && r.I32(yaw, "yaw") &&
         r.I32(roll, "roll") && r.Str(modelFile, "modelFile");
}
