// The shader manager of the model module: shared state programs.
//
// A program is an OpenGL display list called before a render pass draws its
// meshes, together with the vertex attributes the program declares; the model
// render feeds a mesh's colour, normal and texture-coordinate arrays only when
// the pass's program declares the matching attribute. Programs are shared by
// name with a reference count.
//
// Two kinds exist. Default programs are named "DefaultShader" plus one suffix
// per attribute flag, and declare the position and then the flagged
// attributes, each at its place in that list. File programs come from a
// definition file (ini, section "1.0", key "legacy") that names a legacy
// shader file whose "attribute NAME;" lines declare attributes at fixed slots;
// nothing else in those files takes effect. Both kinds compile to an empty
// display list: the system draws with fixed-function state only.
//
// Around a change of rendering context the manager releases every display
// list and regenerates them from the program names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fwkUtilities.h"

using modelShaderAttributeList = std::vector<std::string>;

struct modelShaderProgram {
  int32_t id = 0;
  std::string name;        // upper-cased
  uint32_t displayList = 0;
  int32_t referenceCount = 0;
  modelShaderAttributeList attributes;  // upper-cased; the index is the location
};

class TModelShaderManager : public TUtilBase {
 public:
  TModelShaderManager();
  ~TModelShaderManager() override;

  int32_t GetDefaultShader(bool color, bool joint, bool normal, bool uv1, bool uv2);
  int32_t OpenProgram(const std::string& definitionFile);
  int32_t ProgramAdd(const std::string& name, uint32_t displayList, const modelShaderAttributeList& attributes);
  void ProgramRelease(int32_t& id);
  void ProgramUse(int32_t id);
  void ProgramReset();
  int32_t GetAttributeLocation(int32_t id, const std::string& name);
  int32_t GetUniformLocation(int32_t id, const std::string& name);
  void AssetsRelease();
  void AssetsRecompile();

  int32_t FindByName(const std::string& name) const;  // index, -1 when absent
  int32_t IndexOf(int32_t id) const;                  // index, -1 when absent
  int32_t ProgramCount() const { return static_cast<int32_t>(programs_.size()); }
  const modelShaderProgram* Program(int32_t id) const;
  int32_t CurrentId() const;

 private:
  uint32_t GenerateDefault(const std::string& name, bool color, bool joint, bool normal, bool uv1, bool uv2,
                           modelShaderAttributeList& attributes);
  uint32_t GenerateProgram(const std::string& definitionFile, modelShaderAttributeList& attributes);
  uint32_t OpenShader(const std::string& fileName, modelShaderAttributeList& attributes);
  uint32_t CompileShader();
  uint32_t CompileShaderList(const std::string& name, const std::vector<uint32_t>& lists);
  uint32_t CompileProgram(const std::vector<uint32_t>& lists);
  void WriteShader(const std::string& fileName, const std::string& text);
  void ProgramDelete(int32_t index);

  int32_t nextId_ = 1;
  int32_t current_ = -1;
  std::vector<modelShaderProgram> programs_;
  bool write_ = false;
};

// The tokens of one line of a legacy shader file: the text before "//",
// with TAB, "(", ")" and ";" as blanks, upper-cased and split at blanks.
std::vector<std::string> ShaderLineTokens(const std::string& line);

// The one shader manager of the process, or nullptr while no display exists.
// The model module creates and frees it together with the other managers.
TModelShaderManager* ModelShaderManagerGet();
void ModelShaderManagerCreate();
void ModelShaderManagerFree();
