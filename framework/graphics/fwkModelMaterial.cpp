/*
 * Builds materials out of render passes, where a pass is a shader program plus the textures bound
 * while it is active. A material comes either from a default shader chosen by vertex features or
 * from a material file naming its own programs. It keeps texture references of its own and gives
 * them back, with its programs, when destroyed. The manager owns the materials, finds them by id
 * and remembers the selected one, whose active pass answers the attribute questions. Selecting has
 * to come before those questions, as they are false without an active pass.
 */
#include "fwkModelMaterial.h"

#include <algorithm>

#include "fwkDataFile.h"
#include "fwkIni.h"
#include "fwkLog.h"
#include "fwkModelShader.h"
#include "fwkModelTexture.h"
#include "fwkUtilities.h"

namespace {

// --- texts -----------------------------------------------------------------------
// Every exact text the module logs. "{}" takes the arguments in order; the
// shader-program lines keep their lower-case "Tmodel".
enum class materialMsg {
  DefaultNoShaders,
  DefaultShader,
  ProgramNoShaders,
  ProgramMissing,
  ProgramOpen,
  OpenVersion,
  OpenTextureIndex,
  BuildNoTextures,
  BuildTexture,
};

// Entries are matched by their msg value and not by position, so the table need not follow the
// order of the enum.
struct materialTextEntry {
  materialMsg msg;
  const char* text;
};

// The number and order of "{}" in a text must match the arguments at its call. The texture index
// text, for example, takes the value, the section and the file.
constexpr materialTextEntry materialTexts[] = {
    {materialMsg::DefaultNoShaders,
     "TModelMaterial.Build (default) - Unable to build default shader for material.  Shader Manager not "
     "initialized."},
    {materialMsg::DefaultShader, "TModelMaterial.Build (default) - Unable to build default shader for material."},
    {materialMsg::ProgramNoShaders,
     "TmodelMaterial.Build (shaderProgram) - Unable to build default shader for material.  Shader Manager not "
     "initialized."},
    {materialMsg::ProgramMissing,
     "TmodelMaterial.Build (shaderProgram) - Shader program file \"{}\" does not exist.  Material not created."},
    {materialMsg::ProgramOpen,
     "TmodelMaterial.Build (shaderProgram) - Unable to open shader program \"{}\".  Material not created."},
    {materialMsg::OpenVersion, "TModelMaterial.Open - Unsupported file version \"{}\" in material file \"{}\"."},
    {materialMsg::OpenTextureIndex,
     "TModelMaterial.Open - Invalid 1-based texture reference index \"{}\" in \"{}\" of material file \"{}\"."},
    {materialMsg::BuildNoTextures,
     "TModelMaterialManager.Build - Unable to build textures for material.  Texture Manager not initialized."},
    {materialMsg::BuildTexture, "TModelMaterialManager.Build - Unable to open diffuse texture {} \"{}\"."},
};

// A linear search is enough, as it runs only when something has failed. A message without an entry
// logs nothing.
void logMsg(materialMsg msg, std::initializer_list<std::string> args = {}) {
  for (const materialTextEntry& entry : materialTexts)
    if (entry.msg == msg) LogError(UtilFormat(entry.text, args));
}

// Passed as the fallback of the ini reads, so getting it back means the entry is absent. Unlike an
// empty string, it keeps a present but empty entry apart from a missing one. The numbered lists in
// Open end at the first number that returns it.
const std::string invalid = "--INVALID--";

// A path without "\" is relative to the material file's folder.
std::string besideMaterial(const std::string& folder, const std::string& path) {
  // With the folder "models\", "a.png" becomes "models\a.png", while "textures\a.png" is left as
  // written, because a single backslash anywhere marks a full path.
  return path.find('\\') == std::string::npos ? folder + path : path;
}

// A dot counts only after the last slash: "models\tank.ms3d" becomes "models\tank.mtrl", while
// "dir.x\tank" has no extension and becomes "dir.x\tank.mtrl".
std::string withExtension(const std::string& file, const std::string& extension) {
  size_t slash = file.find_last_of("\\/");
  size_t dot = file.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file + extension;
  return file.substr(0, dot) + extension;
}

}  // namespace

// --- TModelMaterial ------------------------------------------------------------

TModelMaterial::TModelMaterial(int32_t id) : id_(id) {}

// Both managers are looked up afresh, and a missing one is skipped, so a material can still be
// destroyed when one of them no longer exists.
TModelMaterial::~TModelMaterial() {
  if (TModelShaderManager* shaders = ModelShaderManagerGet())
    for (TModelMaterialRenderPass& pass : passes_) shaders->ProgramRelease(pass.program);
  if (TModelTextureManager* textures = ModelTextureManagerGet())
    for (int32_t& handle : owned_)
      if (handle > 0) textures->CloseTexture(handle);
}

// Appends to textures_ and owned_ together, so one index serves both. textures_ keeps the
// reference as given, and owned_ the handle this material must close. Without takeReference the
// caller's handle passes to the material and the caller must not close it. A handle of 0 still
// takes a place, which keeps the numbering of later textures intact.
void TModelMaterial::hold(modelTextureRef texture, bool takeReference) {
  TModelTextureManager* textures = ModelTextureManagerGet();
  int32_t own = texture.handle;
  if (takeReference && texture.handle > 0 && textures) own = textures->AddReference(texture.handle);
  textures_.push_back(texture);
  owned_.push_back(own);
}

// Answers nullptr for an index out of range, which is how a current_ of -1 comes to mean no active
// pass. The pointer goes into a vector, so it does not outlive the adding of another pass.
const TModelMaterialRenderPass* TModelMaterial::Pass(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(passes_.size())) return nullptr;
  return &passes_[index];
}

const TModelMaterialRenderPass* TModelMaterial::current() const { return Pass(current_); }

// Looks up the slots once, so that drawing does not search by name. The shader manager is used
// without a test: callers link only after it has given them a program.
void TModelMaterial::link(TModelMaterialRenderPass& pass) {
  TModelShaderManager* shaders = ModelShaderManagerGet();
  pass.colorSlot = shaders->GetAttributeLocation(pass.program, "vertexColor");
  pass.normalSlot = shaders->GetAttributeLocation(pass.program, "vertexNormal_modelspace");
  pass.uv1Slot = shaders->GetAttributeLocation(pass.program, "vertexUVDiffuse1");
  pass.uv2Slot = shaders->GetAttributeLocation(pass.program, "vertexUVDiffuse2");
  pass.samplerSlots.clear();
  // Sampler names count from 1: the pass's first reference belongs to "textureSampler1". The slots
  // keep the order of the references, which PassActivate relies on.
  for (size_t i = 0; i < pass.references.size(); ++i)
    pass.samplerSlots.push_back(
        shaders->GetUniformLocation(pass.program, "textureSampler" + std::to_string(i + 1)));
}

bool TModelMaterial::BuildDefault(bool color, bool joint, bool normal, modelTextureRef first,
                                  modelTextureRef second) {
  TModelMaterialRenderPass pass;
  pass.name = "DEFAULT";
  if (first.handle > 0) {
    hold(first, true);
    // Index 0 is right because the manager calls this on a new material, whose texture list was
    // empty until the hold above.
    pass.references.push_back(0);
    if (second.handle > 0) {
      hold(second, true);
      pass.references.push_back(static_cast<int32_t>(textures_.size()) - 1);
    }
  }
  bool built = false;
  TModelShaderManager* shaders = ModelShaderManagerGet();
  if (!shaders) {
    logMsg(materialMsg::DefaultNoShaders);
  } else {
    pass.program = shaders->GetDefaultShader(color, joint, normal, first.handle > 0, second.handle > 0);
    if (pass.program <= 0) {
      logMsg(materialMsg::DefaultShader);
    } else {
      link(pass);
      built = true;
    }
  }
  // The pass is kept even when the build failed. The caller is expected to drop the whole
  // material, as the manager does.
  passes_.push_back(std::move(pass));
  return built;
}

bool TModelMaterial::BuildProgram(const std::string& passName, const std::string& programFile,
                                  const TModelMaterialTextureReferenceList& references) {
  TModelMaterialRenderPass pass;
  // Stored in upper case because PassFind turns the wanted name to upper case too; together they
  // make pass names case-insensitive.
  pass.name = UtilUpperCase(passName);
  pass.references = references;
  bool built = false;
  TModelShaderManager* shaders = ModelShaderManagerGet();
  if (!shaders) {
    logMsg(materialMsg::ProgramNoShaders);
  } else if (!DataFileExists(programFile)) {
    logMsg(materialMsg::ProgramMissing, {programFile});
  } else {
    pass.program = shaders->OpenProgram(programFile);
    if (pass.program <= 0) {
      logMsg(materialMsg::ProgramOpen, {programFile});
    } else {
      link(pass);
      built = true;
    }
  }
  passes_.push_back(std::move(pass));
  return built;
}

// Reads the version first, then the textures, then the passes, since passes refer to textures by
// number. On failure it returns with whatever it has already taken still held, and the destructor
// gives that back.
bool TModelMaterial::Open(const std::string& materialFile, const TModelTextureReferenceList& initialTextures) {
  std::string folder = UtilPathAddSlash(UtilFolderOf(materialFile));
  TIniData ini(materialFile);
  std::string version = ini.ReadString("Header", "Version", invalid);
  int32_t versionNumber = 0;
  // A missing version reads as the marker, fails the conversion and is logged like an unsupported
  // one.
  if (!UtilStringToInt32(version, versionNumber) || versionNumber != 1) {
    logMsg(materialMsg::OpenVersion, {version, materialFile});
    return false;
  }
  // The "Data" entries are read and kept by nobody.
  for (int n = 1; ini.ReadString("Data", "Data " + std::to_string(n), invalid) != invalid; ++n) {
  }

  bool ok = true;
  // Without a texture manager the list stays empty, so any texture reference in a pass then fails
  // its range check.
  if (TModelTextureManager* textures = ModelTextureManagerGet()) {
    for (const modelTextureRef& texture : initialTextures) hold(texture, true);
    // The caller's textures take the first numbers. With two of them, the file's own entries start
    // at "Texture 3", and the passes reach the caller's as 1 and 2.
    for (size_t n = initialTextures.size() + 1;; ++n) {
      std::string entry = ini.ReadString("Textures", "Texture " + std::to_string(n), invalid);
      if (entry == invalid) break;
      utilArrayString fields;
      UtilCSVSplit(entry, fields);
      // Fields left out take the fallback: an entry with only a file name is opened with the blend
      // filter and without repeating.
      auto field = [&](size_t i, const char* fallback) {
        return i < fields.strings.size() ? UtilTrim(fields.strings[i]) : std::string(fallback);
      };
      std::string file = besideMaterial(folder, field(0, ""));
      bool filter = UtilUpperCase(field(1, "BLEND")) == "BLEND";
      bool wrap = UtilUpperCase(field(2, "NO_REPEAT")) == "REPEAT";
      int32_t handle = textures->OpenTexture(file, filter, wrap, false);
      // The loop goes on after a failure, so the remaining textures are still tried; the material
      // is refused once the loop has ended.
      if (handle == 0) ok = false;
      hold({handle, 0}, false);  // opened here: the material's own handle
    }
  }
  if (!ok) return false;

  // Passes are numbered from 1 and end at the first section without a pass name, so a gap hides
  // the sections after it. A file with no passes still opens.
  for (int p = 1;; ++p) {
    std::string section = "Render Pass " + std::to_string(p);
    std::string passName = ini.ReadString(section, "Pass Name", invalid);
    if (passName == invalid) break;
    std::string program = besideMaterial(folder, ini.ReadString(section, "Shader Program", invalid));
    TModelMaterialTextureReferenceList references;
    for (int k = 1;; ++k) {
      std::string value = ini.ReadString(section, "Texture Reference " + std::to_string(k), invalid);
      if (value == invalid) break;
      int32_t index = 0;
      // References are 1-based in the file and 0-based in memory: with 3 textures, 1 to 3 are
      // accepted and stored as 0 to 2. Checking here gives the user the section and the value in
      // the log.
      if (!UtilStringToInt32(value, index) || index < 1 || index > static_cast<int32_t>(textures_.size())) {
        logMsg(materialMsg::OpenTextureIndex, {value, section, materialFile});
        return false;
      }
      references.push_back(index - 1);
    }
    if (!BuildProgram(passName, program, references)) return false;
  }
  return true;
}

// When two passes share a name, the earlier one is found.
int32_t TModelMaterial::PassFind(const std::string& name) const {
  std::string wanted = UtilUpperCase(name);
  for (size_t i = 0; i < passes_.size(); ++i)
    if (passes_[i].name == wanted) return static_cast<int32_t>(i);
  return -1;
}

bool TModelMaterial::PassActivate(int32_t pass) {
  // Set before the check, so a bad index also ends the previous pass: the attribute questions then
  // answer false instead of describing the old one.
  current_ = pass;
  const TModelMaterialRenderPass* active = current();
  if (!active) return false;
  if (TModelShaderManager* shaders = ModelShaderManagerGet()) shaders->ProgramUse(active->program);
  if (TModelTextureManager* textures = ModelTextureManagerGet()) {
    // The texture unit is the position in the pass's reference list, not the texture's index in
    // the material. References {2, 0} bind texture 2 to unit 0 and texture 0 to unit 1.
    for (size_t i = 0; i < active->references.size(); ++i) {
      int32_t reference = active->references[i];
      // A slot of -1 means the program has no active sampler of that name. The unit is skipped but
      // keeps its number, so later textures do not move down.
      if (i >= active->samplerSlots.size() || active->samplerSlots[i] == -1) continue;
      if (reference < 0 || reference >= static_cast<int32_t>(textures_.size())) continue;
      // Binds through the handle the material owns, combined with the texel of the reference as it
      // was given.
      if (owned_[reference] > 0)
        textures->TextureBind(static_cast<int32_t>(i), {owned_[reference], textures_[reference].texel});
    }
  }
  return true;
}

bool TModelMaterial::PassSelect(const std::string& name) {
  int32_t index = PassFind(name);
  if (index < 0) {
    // An unknown name leaves no pass active, so the earlier pass can't go on answering for this
    // material.
    current_ = -1;
    return false;
  }
  return PassActivate(index);
}

bool TModelMaterial::HasColor() const { return current() && current()->colorSlot >= 0; }
bool TModelMaterial::HasNormal() const { return current() && current()->normalSlot >= 0; }
bool TModelMaterial::HasUV1() const { return current() && current()->uv1Slot >= 0; }
bool TModelMaterial::HasUV2() const { return current() && current()->uv2Slot >= 0; }

// n counts within the active pass, not within the material's whole list. The result is the
// reference as it was given, not the handle the material owns; {-1, -1} means there is none.
modelTextureRef TModelMaterial::TextureReferenceGet(int32_t n) const {
  const TModelMaterialRenderPass* active = current();
  if (!active || n < 0 || n >= static_cast<int32_t>(active->references.size())) return {-1, -1};
  int32_t reference = active->references[n];
  if (reference < 0 || reference >= static_cast<int32_t>(textures_.size())) return {-1, -1};
  return textures_[reference];
}

// --- TModelMaterialManager -----------------------------------------------------------

TModelMaterialManager::~TModelMaterialManager() {
  for (TModelMaterial* material : materials_) delete material;
}

// Takes ownership: the manager deletes the material later. Materials must arrive with rising ids,
// because IndexOf does a binary search on this list.
void TModelMaterialManager::Add(TModelMaterial* material) {
  if (material) materials_.push_back(material);
}

// Answers the new id, or 0 on failure. The id counter moves only on success, so a failed build
// uses up no id.
int32_t TModelMaterialManager::BuildDefault(bool color, bool joint, bool normal, modelTextureRef first,
                                            modelTextureRef second) {
  auto* material = new TModelMaterial(nextId_);
  if (!material->BuildDefault(color, joint, normal, first, second)) {
    delete material;
    return 0;
  }
  ++nextId_;
  Add(material);
  return material->Id();
}

// Makes one material for each texel of the first texture, all sharing texel 0 of the second. A
// first texture with 4 texels gives 4 ids, for texels 0 to 3 in that order. It is all or nothing:
// on failure ids is empty and the manager's list is unchanged.
bool TModelMaterialManager::Build(bool color, bool joint, bool normal, const std::string& texture1, bool filter1,
                                  bool wrap1, bool border1, const std::string& texture2, bool filter2, bool wrap2,
                                  std::vector<int32_t>& ids) {
  ids.clear();
  TModelTextureManager* textures = ModelTextureManagerGet();
  if ((!texture1.empty() || !texture2.empty()) && !textures) {
    logMsg(materialMsg::BuildNoTextures);
    return false;
  }
  int32_t handle1 = 0, handle2 = 0;
  if (!texture1.empty()) {
    handle1 = textures->OpenTexture(texture1, filter1, wrap1, border1);
    if (handle1 < 1) {
      logMsg(materialMsg::BuildTexture, {"1", texture1});
      return false;
    }
  }
  if (!texture2.empty()) {
    handle2 = textures->OpenTexture(texture2, filter2, wrap2, false);
    if (handle2 < 1) {
      logMsg(materialMsg::BuildTexture, {"2", texture2});
      // The first texture is already open at this point and no material holds it yet, so it has to
      // be closed here.
      if (handle1 > 0) textures->CloseTexture(handle1);
      return false;
    }
  }
  // Without a first texture there is still one material to build.
  int32_t count = handle1 > 0 ? textures->TexelCount(handle1) : 1;
  std::vector<TModelMaterial*> built;
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    // The id is used up even if the build fails. The gap does no harm, since the search needs
    // rising ids and not consecutive ones.
    auto* material = new TModelMaterial(nextId_++);
    ok = material->BuildDefault(color, joint, normal, {handle1, i}, {handle2, 0});
    // Stored before the loop tests ok, so a material that failed is in the list and is deleted
    // with the others.
    built.push_back(material);
  }
  // Each material took its own references; the builder's opening handles go.
  if (handle1 > 0) textures->CloseTexture(handle1);
  if (handle2 > 0) textures->CloseTexture(handle2);
  if (!ok) {
    for (TModelMaterial* material : built) delete material;
    return false;
  }
  for (TModelMaterial* material : built) {
    Add(material);
    ids.push_back(material->Id());
  }
  return true;
}

int32_t TModelMaterialManager::Open(const std::string& modelFile) { return OpenFile(modelFile, {}); }

// For "tank.ms3d" this looks for "tank.mtrl". A missing material file gives 0 without a log line
// here, the same answer as a file that fails to open.
int32_t TModelMaterialManager::OpenFile(const std::string& file, const TModelTextureReferenceList& initialTextures) {
  std::string materialFile = withExtension(file, ".mtrl");
  if (!DataFileExists(materialFile)) return 0;
  auto* material = new TModelMaterial(nextId_);
  if (!material->Open(materialFile, initialTextures)) {
    delete material;
    return 0;
  }
  ++nextId_;
  Add(material);
  return material->Id();
}

// Tries the selected material first, which saves the search when the same id is asked for again.
// Otherwise it finds the first id not below the wanted one and checks that it matches.
int32_t TModelMaterialManager::IndexOf(int32_t id) const {
  if (current_ >= 0 && current_ < static_cast<int32_t>(materials_.size()) && materials_[current_]->Id() == id)
    return current_;
  auto at = std::lower_bound(materials_.begin(), materials_.end(), id,
                             [](const TModelMaterial* m, int32_t wanted) { return m->Id() < wanted; });
  if (at == materials_.end() || (*at)->Id() != id) return -1;
  return static_cast<int32_t>(at - materials_.begin());
}

// The manager keeps ownership, and the pointer is valid until the material is deleted.
TModelMaterial* TModelMaterialManager::Get(int32_t id) const {
  int32_t index = IndexOf(id);
  return index < 0 ? nullptr : materials_[index];
}

void TModelMaterialManager::Delete(int32_t id) {
  int32_t index = IndexOf(id);
  if (index < 0) return;
  delete materials_[index];
  materials_.erase(materials_.begin() + index);
  // Keeps the selection on the same material as the list closes up: with 3 selected, deleting
  // index 1 makes it 2. Deleting the selected one leaves nothing selected.
  if (current_ == index) current_ = -1;
  else if (current_ > index) --current_;
}

// An unknown id changes nothing, and the earlier selection stays. A known id with an unknown pass
// name also answers false, but that material is then selected with no active pass.
bool TModelMaterialManager::Select(int32_t id, const std::string& passName) {
  int32_t index = IndexOf(id);
  if (index < 0) return false;
  current_ = index;
  return materials_[index]->PassSelect(passName);
}

// Answers nullptr when nothing is selected, which makes the attribute questions below false.
const TModelMaterial* TModelMaterialManager::current() const {
  if (current_ < 0 || current_ >= static_cast<int32_t>(materials_.size())) return nullptr;
  return materials_[current_];
}

bool TModelMaterialManager::HasColor() const { return current() && current()->HasColor(); }
bool TModelMaterialManager::HasNormal() const { return current() && current()->HasNormal(); }
bool TModelMaterialManager::HasUV1() const { return current() && current()->HasUV1(); }
bool TModelMaterialManager::HasUV2() const { return current() && current()->HasUV2(); }

// --- the process-wide instance ------------------------------------------------------

namespace {

// Freed only by ModelMaterialManagerFree: it is not a static object, so no destructor of it
// runs at exit after the managers it calls are gone.
TModelMaterialManager* materialManager = nullptr;

}  // namespace

TModelMaterialManager* ModelMaterialManagerGet() { return materialManager; }

// A second call keeps the existing manager, and with it the materials and ids already handed out.
void ModelMaterialManagerCreate() {
  if (!materialManager) materialManager = new TModelMaterialManager();
}

// Deleting the manager deletes its materials, and these give back programs and textures through
// the shader and texture managers. Those two should therefore still exist when this is called, or
// that release is skipped. A call without a manager does nothing.
void ModelMaterialManagerFree() {
  // The getter answers nullptr while the manager is being destroyed.
  TModelMaterialManager* old = materialManager;
  materialManager = nullptr;
  delete old;
}
