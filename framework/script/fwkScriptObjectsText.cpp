// fwkScriptObjectsText: the exact texts the script-object classes log,
// defined once.
#include "fwkLog.h"
#include "fwkScriptObjectsInternal.h"
#include "fwkUtilities.h"

namespace {

// One row of the message table, pairing a code with its pattern. Both members are plain values and
// the pattern points at a string literal, so a row owns nothing and the whole table can be a
// compile-time constant.
struct objectTextEntry {
  objectMsg msg;
  // Pattern handed to UtilFormat. The number of {} marks differs from row to row, from none in
  // ReadOrder to three in ListItemLimit, so each caller has to pass the arguments its own message
  // needs, in the order the sentence names them.
  const char* text;
};

// Rows are found by their msg value and not by position, so they may stand in any order and need
// not follow the enum. A new objectMsg value needs a row here before it can produce a text.
constexpr objectTextEntry objectTexts[] = {
    {objectMsg::ReadAttribute, "{}.Read - Unable to read object attribute \"{}\"."},
    {objectMsg::ReadAttributeForObject, "{}.Read - Unable to read object attribute \"{}\" for object \"{}\"."},
    {objectMsg::ReadDisplayId, "TScriptObject.Read - Unable to read object \"{}\" display ID."},
    {objectMsg::ReadOrder, "TScriptObject.Read - Unable to read object attribute \"order\"."},
    {objectMsg::ChildAddCircular,
     "TScriptObject.ChildAdd - Object \"{}\" attempted to make itself a child of its descendant \"{}\".  Circular "
     "hirearchies not allowed."},
    {objectMsg::FrameMat, "TScriptFrame.Read - Unable to read object frame {} mat."},
    {objectMsg::FrameImageCount, "TScriptFrame.Read - Unable to read object frame {} image count."},
    {objectMsg::FrameImage, "TScriptFrame.Read - Unable to read object frame {} image {} count."},
    {objectMsg::FramesAttribute, "ScriptFileReadFrames - Unable to read object attribute \"{}\"."},
    {objectMsg::TrianglesAttribute, "ScriptFileReadTrianglesData - Unable to read object attribute \"{}\"."},
    {objectMsg::ButtonAlign,
     "TScriptObjectButton.Read - Unable to read button object attribute \"align\" for object \"{}\"."},
    {objectMsg::ButtonFont, "TScriptObjectButton.Compile - Unable to compile font \"{}\" for object \"{}\"."},
    {objectMsg::ButtonFrame,
     "TScriptObjectButton.AttributeSet - Script \"{}\" attempted to set invalid frame number.  Clamping to first "
     "frame on object \"{}\"."},
    {objectMsg::ImageFrame,
     "TScriptObjectImage.AttributeSet - Script attempted to set invalid frame number.  Clamping to first frame on "
     "object \"{}\"."},
    {objectMsg::LabelFont, "TScriptObjectLabel.Compile - Unable to compile font \"{}\" for object \"{}\"."},
    {objectMsg::ListKind, "TScriptObjectList.Read - Unrecognized value \"{}\" for object attribute \"kind\"."},
    {objectMsg::ListFont, "TScriptObjectList.Compile - Unable to compile font \"{}\" for object \"{}\"."},
    {objectMsg::ListFrame,
     "TScriptObjectList.AttributeSet - Script attempted to set invalid frame number.  Clamping to first frame on "
     "object \"{}\"."},
    {objectMsg::ListLookFrame,
     "TScriptObjectList.AttributeSet - Script attempted to set invalid {} number.  Clamping to first frame."},
    {objectMsg::ListTextMode, "TScriptObjectList.AttributeSet - Invalid text mode {} ignored on list."},
    {objectMsg::ListItemLimit,
     "TScriptObjectList.AttributeSetIndexed - Item index {} on object \"{}\" is beyond the {} items a list holds.  "
     "Write ignored."},
    {objectMsg::SliderFrame,
     "TScriptObjectSlider.AttributeSet - Script attempted to set invalid frame {} number.  Clamping to first frame."},
    {objectMsg::PointerAttribute, "ScriptFileReadObjectPointer - Unable to read object attribute \"{}\"."},
    {objectMsg::PointerFrame,
     "ScriptCodeObjectPointerAttributeSet - Script attempted to set invalid frame number.  Clamping to first frame "
     "on object \"{}\"."},
    {objectMsg::RenderNotProcedure, "TScriptObjectRender.Read - App routine \"{}\" is not a render procedure."},
    {objectMsg::AnimatedTextureSize,
     "TScriptObjectAnimatedTexture.Compile - Animated texture \"{}\" has invalid size.  Animated texture not be "
     "compiled."},
    {objectMsg::CameraObjectName, "TScriptObjectCamera.Read - Unable to read object name {} for camera."},
    {objectMsg::CameraOwnView,
     "TScriptObjectCamera.CameraChildAdd - Camera \"{}\" attempted to make itself part of its own view.  Circular "
     "hirearchies not allowed."},
    {objectMsg::CameraCircular,
     "TScriptObjectCamera.CameraChildAdd - Object \"{}\" attempted to make itself a child of its descendant \"{}\".  "
     "Circular hirearchies not allowed."},
    {objectMsg::SceneModelName, "TScriptObjectScene.Read - Unable to read model name {} for scene."},
};

}  // namespace

// Looks the pattern up and fills it in without logging, so the text can be had on its own.
// Arguments are strings, which means a caller turns numbers into text first: ListTextMode with the
// argument "7" is meant to read "Invalid text mode 7 ignored on list."
std::string ScriptObjectText(objectMsg msg, std::initializer_list<std::string> args) {
  // A code that has no row leaves this start value in place, so UtilFormat receives a valid
  // pointer and not null.
  const char* pattern = "";
  // The scan does not stop at a match. If two rows ever carried the same code, the later one would
  // win.
  for (const objectTextEntry& entry : objectTexts)
    if (entry.msg == msg) pattern = entry.text;
  return UtilFormat(pattern, args);
}

// Every message goes out through LogError, including those where the object corrects the value and
// carries on, such as a clamped frame number. Logging changes no object state, so the caller still
// has to do its own correction or return its own failure.
void ScriptObjectLog(objectMsg msg, std::initializer_list<std::string> args) { LogError(ScriptObjectText(msg, args)); }
