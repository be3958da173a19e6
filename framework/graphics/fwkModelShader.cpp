/*
 * Keeps a vector of shared programs and hands out integer ids for them. A request first looks the
 * name up. A hit adds a reference, while a miss builds an attribute list and a display list and
 * passes both to ProgramAdd, where 0 means failure throughout. Callers pair each successful
 * request with one ProgramRelease, and call ProgramUse before drawing. The programs and the
 * current index are shared by these steps, so a removal has to correct that index. AssetsRelease
 * and then AssetsRecompile replace the display lists while ids and reference counts stay as they
 * are.
 */
#include "fwkModelShader.h"

#include "fwkDataFile.h"
#include "fwkGL.h"
#include "fwkIni.h"
#include "fwkLog.h"
#include "fwkUtilities.h"

namespace {

// The attributes a program can declare, with their slots in a legacy file.
struct KnownAttribute {
  const char* name;
  int32_t slot;
};

// A slot is the attribute's index in a file program's list, whatever the order of the lines in the
// file. Default programs don't use these slots.
constexpr KnownAttribute knownAttributes[] = {
    {"vertexColor", 0},      {"vertexJoint", 1},      {"vertexNormal_modelspace", 2},
    {"vertexPosition_modelspace", 3}, {"vertexUVDiffuse1", 4}, {"vertexUVDiffuse2", 5},
};

// The default-program flags: name suffix, attribute, and the name part that
// the recompile reads back.
struct DefaultFlag {
  const char* suffix;
  const char* attribute;
};

// The order here must match the flags arrays in GetDefaultShader and GenerateDefault, which are
// read by the same index. Each suffix, upper-cased, must also match a name part tested in
// AssetsRecompile, or a recompiled program would lose that attribute.
constexpr DefaultFlag defaultFlags[] = {
    {"_Color", "vertexColor"},
    {"_Joint", "vertexJoint"},
    {"_Normal", "vertexNormal_modelspace"},
    {"_UVDiffuse1", "vertexUVDiffuse1"},
    {"_UVDiffuse2", "vertexUVDiffuse2"},
};

}  // namespace

// Without a "//", find gives npos and substr keeps the whole line. For example, "attribute
// vertexColor; // tint" yields ATTRIBUTE and VERTEXCOLOR as its first two tokens.
std::vector<std::string> ShaderLineTokens(const std::string& line) {
  std::string text = line.substr(0, line.find("//"));
  text = UtilTrim(text);
  for (char& c : text)
    if (c == '\t' || c == '(' || c == ')' || c == ';') c = ' ';
  return UtilStringSplit(UtilUpperCase(text), ' ').strings;
}

TModelShaderManager::TModelShaderManager() { write_ = UtilParamExists("-writeShaders"); }

TModelShaderManager::~TModelShaderManager() {
  // Runs from the back so that an erase never moves a program still to be deleted. Reference
  // counts are ignored here.
  for (int32_t i = static_cast<int32_t>(programs_.size()) - 1; i >= 0; --i) ProgramDelete(i);
}

int32_t TModelShaderManager::FindByName(const std::string& name) const {
  std::string wanted = UtilUpperCase(name);
  for (size_t i = 0; i < programs_.size(); ++i)
    if (programs_[i].name == wanted) return static_cast<int32_t>(i);
  return -1;
}

int32_t TModelShaderManager::IndexOf(int32_t id) const {
  for (size_t i = 0; i < programs_.size(); ++i)
    if (programs_[i].id == id) return static_cast<int32_t>(i);
  return -1;
}

// The pointer goes into the vector, so it is valid only until a program is added or deleted.
const modelShaderProgram* TModelShaderManager::Program(int32_t id) const {
  int32_t index = IndexOf(id);
  return index < 0 ? nullptr : &programs_[index];
}

int32_t TModelShaderManager::CurrentId() const {
  if (current_ < 0 || current_ >= static_cast<int32_t>(programs_.size())) return 0;
  return programs_[current_].id;
}

// The flags alone determine the name, so equal flags share one program: color and uv1 give
// "DefaultShader_Color_UVDiffuse1". Both paths leave the caller with one reference.
int32_t TModelShaderManager::GetDefaultShader(bool color, bool joint, bool normal, bool uv1, bool uv2) {
  const bool flags[] = {color, joint, normal, uv1, uv2};
  std::string name = "DefaultShader";
  for (size_t i = 0; i < std::size(defaultFlags); ++i)
    if (flags[i]) name += defaultFlags[i].suffix;
  int32_t existing = FindByName(name);
  if (existing >= 0) {
    ++programs_[existing].referenceCount;
    return programs_[existing].id;
  }
  modelShaderAttributeList attributes;
  uint32_t list = GenerateDefault(name, color, joint, normal, uv1, uv2, attributes);
  return ProgramAdd(name, list, attributes);
}

int32_t TModelShaderManager::OpenProgram(const std::string& definitionFile) {
  int32_t existing = FindByName(definitionFile);
  if (existing >= 0) {
    ++programs_[existing].referenceCount;
    return programs_[existing].id;
  }
  modelShaderAttributeList attributes;
  uint32_t list = GenerateProgram(definitionFile, attributes);
  return ProgramAdd(definitionFile, list, attributes);
}

int32_t TModelShaderManager::ProgramAdd(const std::string& name, uint32_t displayList,
                                        const modelShaderAttributeList& attributes) {
  // A failed build stores nothing, so a later request for the same name tries again.
  if (displayList == 0) return 0;
  programs_.push_back({nextId_++, UtilUpperCase(name), displayList, 1, attributes});
  current_ = static_cast<int32_t>(programs_.size()) - 1;
  return programs_.back().id;
}

void TModelShaderManager::ProgramDelete(int32_t index) {
  if (programs_[index].displayList) GLTable().DeleteLists(programs_[index].displayList, 1);
  programs_.erase(programs_.begin() + index);
  // The erase moves later programs down by one. With current_ at 3, deleting index 1 makes it 2;
  // deleting index 3 itself leaves no current program.
  if (current_ == index) current_ = -1;
  else if (current_ > index) --current_;
}

void TModelShaderManager::ProgramRelease(int32_t& id) {
  int32_t index = IndexOf(id);
  // The caller's id is cleared even when it is unknown or others still hold the program, so a
  // second release through the same variable does nothing.
  id = 0;
  if (index < 0) return;
  if (--programs_[index].referenceCount < 1) ProgramDelete(index);
}

void TModelShaderManager::ProgramUse(int32_t id) {
  // The search is skipped when the program is already current. The test for 0 is needed because id
  // 0 equals CurrentId() when nothing is current, and current_ would then be used as index -1.
  if (CurrentId() != id || CurrentId() == 0) {
    int32_t index = IndexOf(id);
    // An unknown id leaves the current program in place and calls no list.
    if (index < 0) return;
    current_ = index;
  }
  GLTable().CallList(programs_[current_].displayList);
}

void TModelShaderManager::ProgramReset() { current_ = -1; }

int32_t TModelShaderManager::GetAttributeLocation(int32_t id, const std::string& name) {
  const modelShaderProgram* program = Program(id);
  if (!program) {
    LogError("TModelShaderManager.GetAttributeLocation - Unable to get attribute location.  Invalid shader ID passed.");
    return -1;
  }
  std::string wanted = UtilUpperCase(name);
  for (size_t i = 0; i < program->attributes.size(); ++i)
    if (program->attributes[i] == wanted) return static_cast<int32_t>(i);
  return -1;
}

int32_t TModelShaderManager::GetUniformLocation(int32_t id, const std::string&) {
  if (!Program(id)) {
    LogError("TModelShaderManager.GetUniformLocation - Unable to get uniform location.  Invalid shader ID specified.");
    return -1;
  }
  // Any name gets location 0 as long as the program exists.
  return 0;
}

uint32_t TModelShaderManager::CompileShader() {
  uint32_t list = GLTable().GenLists(1);
  if (list == 0) return 0;
  GLTable().NewList(list, GL_COMPILE);
  GLTable().EndList();
  return list;
}

uint32_t TModelShaderManager::CompileProgram(const std::vector<uint32_t>& lists) {
  if (lists.empty()) {
    LogError("TModelShaderManager.CompileProgram - Empty shader list.");
    return 0;
  }
  // Takes over all the lists: the first becomes the program and the others are deleted, so callers
  // must not use those again.
  for (size_t i = 1; i < lists.size(); ++i) GLTable().DeleteLists(lists[i], 1);
  return lists[0];
}

uint32_t TModelShaderManager::CompileShaderList(const std::string& name, const std::vector<uint32_t>& lists) {
  if (lists.empty()) {
    LogError("TModelShaderManager.CompileShaderList - No shaders specified in program definition " + UtilQuoted(name) +
             ".");
    return 0;
  }
  uint32_t program = CompileProgram(lists);
  if (program == 0) LogError("Unable to compile program defined by " + UtilQuoted(name) + ".");
  return program;
}

void TModelShaderManager::WriteShader(const std::string& fileName, const std::string& text) {
  // The write call takes a 32-bit length, which a longer text would overflow.
  if (text.size() > INT32_MAX) return;
  rawFileId file = DataFileRawCreateReplacing(UtilUserDataFolder() + fileName);
  if (!file) return;
  DataFileRawWrite(file, text.data(), static_cast<int32_t>(text.size()));
  DataFileRawCommit(file);
}

uint32_t TModelShaderManager::GenerateDefault(const std::string& name, bool color, bool joint, bool normal,
                                              bool uv1, bool uv2, modelShaderAttributeList& attributes) {
  const bool flags[] = {color, joint, normal, uv1, uv2};
  // The position comes first, so locations depend on the flags: with color and normal set,
  // position is 0, color 1 and normal 2.
  std::vector<std::string> declared = {"vertexPosition_modelspace"};
  for (size_t i = 0; i < std::size(defaultFlags); ++i)
    if (flags[i]) declared.push_back(defaultFlags[i].attribute);
  attributes.clear();
  std::string text = "#version 100\r\n";
  for (const std::string& attribute : declared) {
    attributes.push_back(UtilUpperCase(attribute));
    text += "attribute " + attribute + ";\r\n";
  }
  uint32_t list = CompileShader();
  // The text is only for this file and never reaches OpenGL. It is also written when no list could
  // be created, whatever write_ says.
  if (list == 0 || write_) WriteShader(name + ".legacyShader", text);
  if (list == 0) return 0;
  return CompileShaderList(name, {list});
}

uint32_t TModelShaderManager::GenerateProgram(const std::string& definitionFile,
                                              modelShaderAttributeList& attributes) {
  TIniData definition(definitionFile);
  std::string legacy = definition.ReadString("1.0", "legacy", "");
  // A name without a backslash is taken as relative to the definition file's folder; one with a
  // backslash is used unchanged.
  if (legacy.find('\\') == std::string::npos) legacy = UtilPathAddSlash(UtilFolderOf(definitionFile)) + legacy;
  attributes.clear();
  uint32_t list = OpenShader(legacy, attributes);
  if (list == 0) {
    LogError("TModelShaderManager.GenerateProgram - Unable to open legacy shader " + UtilQuoted(legacy) +
             " as part of program definition " + UtilQuoted(definitionFile) + ".");
    return 0;
  }
  return CompileShaderList(definitionFile, {list});
}

uint32_t TModelShaderManager::OpenShader(const std::string& fileName, modelShaderAttributeList& attributes) {
  DataFileMemoryLoad(fileName);
  dataFileId file = DataFileOpen(fileName);
  if (!file) {
    // The memory load above is undone on this path too, as it is after a normal read.
    DataFileMemoryFree(fileName);
    LogError("TModelShaderManager.OpenShader - Unable to open shader file " + UtilQuoted(fileName) + ".");
    return 0;
  }
  while (!DataFileEOF(file)) {
    std::vector<std::string> tokens = ShaderLineTokens(UtilTrim(DataFileReadLine(file)));
    if (tokens.size() < 2 || tokens[0] != "ATTRIBUTE") continue;
    for (const KnownAttribute& known : knownAttributes) {
      if (UtilUpperCase(known.name) != tokens[1]) continue;
      // Grows the list just far enough for the slot. A file declaring only vertexNormal_modelspace
      // gets three entries, the first two empty.
      if (attributes.size() < static_cast<size_t>(known.slot) + 1) attributes.resize(known.slot + 1);
      attributes[known.slot] = tokens[1];
    }
  }
  DataFileClose(file);
  DataFileMemoryFree(fileName);
  return CompileShader();
}

void TModelShaderManager::AssetsRelease() {
  for (modelShaderProgram& program : programs_) {
    if (program.displayList) GLTable().DeleteLists(program.displayList, 1);
    // Zero keeps ProgramDelete from deleting the list a second time if the program is released
    // before the recompile.
    program.displayList = 0;
  }
}

// Overwrites displayList without deleting the old one, so AssetsRelease must run first. A program
// that fails to rebuild keeps its id with list 0.
void TModelShaderManager::AssetsRecompile() {
  for (modelShaderProgram& program : programs_) {
    modelShaderAttributeList attributes;
    uint32_t list;
    // Stored names are upper-cased, so the prefix and the parts must be too. The flags are
    // recovered from the name: "DEFAULTSHADER_COLOR_UVDIFFUSE1" gives color and uv1.
    if (program.name.starts_with("DEFAULTSHADER")) {
      auto has = [&](const char* part) { return program.name.find(part) != std::string::npos; };
      list = GenerateDefault(program.name, has("_COLOR"), has("_JOINT"), has("_NORMAL"), has("_UVDIFFUSE1"),
                             has("_UVDIFFUSE2"), attributes);
    } else {
      list = GenerateProgram(program.name, attributes);
    }
    program.displayList = list;
    program.attributes = attributes;
  }
}

// --- the process-wide instance ------------------------------------------------------

namespace {

// Freed only by ModelShaderManagerFree: it is not a static object, so no destructor of it
// runs at exit after the managers it calls are gone.
TModelShaderManager* shaderManager = nullptr;

}  // namespace

TModelShaderManager* ModelShaderManagerGet() { return shaderManager; }

void ModelShaderManagerCreate() {
  if (!shaderManager) shaderManager = new TModelShaderManager();
}

void ModelShaderManagerFree() {
  // The getter answers nullptr while the manager is being destroyed.
  TModelShaderManager* old = shaderManager;
  shaderManager = nullptr;
  // The destructor deletes the remaining display lists, so the OpenGL context must still be
  // current here.
  delete old;
}
