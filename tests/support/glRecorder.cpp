/*
 * Replaces entries of the program's GL table with functions that write to the one active
 * GLRecorder. State calls such as binding a texture or enabling an array update its current state,
 * and a draw call copies that state together with its indices, so a test can check what each draw
 * would have used. Most functions also add a line of text to the call list. The recorder takes
 * over the table when constructed and gives it back when destroyed. A separate function makes a
 * table whose drawing entries do nothing.
 */
#include "glRecorder.h"

#include <functional>
#include <string_view>

#include "fwkGL.h"

GLRecorder* GLRecorder::active = nullptr;

namespace {

// Dereferences the active recorder, so the recording functions need one to be alive.
GLRecorder& rec() { return *GLRecorder::active; }
void note(const std::string& text) { rec().calls.push_back(text); }

// Leaves no line in the call list, so error polling does not show up in call counts.
GLenum getError() {
  if (rec().errors.empty()) return GL_NO_ERROR;
  GLenum e = rec().errors.front();
  rec().errors.pop_front();
  return e;
}
void genTextures(GLsizei n, GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) {
    names[i] = rec().nextTexture++;
    rec().textures.insert(names[i]);
  }
  note("GenTextures");
}
void deleteTextures(GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) rec().textures.erase(names[i]);
  note("DeleteTextures");
}
void bindTexture(GLenum, GLuint name) {
  rec().bound = name;
  note("BindTexture " + std::to_string(name));
}
void texParameteri(GLenum, GLenum, GLint) { note("TexParameteri"); }
void texImage2D(GLenum, GLint, GLint, GLsizei w, GLsizei h, GLint, GLenum format, GLenum, const void* pixels) {
  note("TexImage2D " + std::to_string(w) + "x" + std::to_string(h));
  // The pixels are hashed here because the caller's buffer need not outlive the call. Rows are
  // taken as tightly packed, with 3 bytes a pixel for GL_RGB and 4 otherwise: 2 x 2 in GL_RGB is
  // 12 bytes. A call without pixels is noted but is no upload.
  if (pixels && w > 0 && h > 0) {
    const size_t bytes = size_t(w) * size_t(h) * (format == GL_RGB ? 3 : 4);
    rec().uploads.push_back(
        {rec().bound, w, h, std::hash<std::string_view>()(std::string_view(static_cast<const char*>(pixels), bytes))});
  }
}
void enable(GLenum cap) {
  if (cap == GL_TEXTURE_2D) rec().texturing = true;
  note("Enable " + std::to_string(cap));
}
void disable(GLenum cap) {
  if (cap == GL_TEXTURE_2D) rec().texturing = false;
  note("Disable " + std::to_string(cap));
}
void enableClientState(GLenum array) {
  if (array == GL_COLOR_ARRAY) rec().colorArray = true;
  note("EnableClientState " + std::to_string(array));
}
void disableClientState(GLenum array) {
  if (array == GL_COLOR_ARRAY) rec().colorArray = false;
  note("DisableClientState " + std::to_string(array));
}
void texCoordPointer(GLint, GLenum, GLsizei stride, const void*) { note("TexCoordPointer " + std::to_string(stride)); }
void vertexPointer(GLint, GLenum, GLsizei stride, const void*) { note("VertexPointer " + std::to_string(stride)); }
void colorPointer(GLint size, GLenum, GLsizei, const void*) { note("ColorPointer " + std::to_string(size)); }
void normalPointer(GLenum, GLsizei, const void*) { note("NormalPointer"); }
void color4fv(const GLfloat* c) {
  rec().color.assign(c, c + 4);
  note("Color4fv");
}
void drawElements(GLenum mode, GLsizei count, GLenum, const void* indices) {
  GLRecorder::Draw draw;
  draw.mode = mode;
  // The type argument is ignored: indices must point to at least count GLuint values in memory,
  // not be an offset into a buffer object.
  const GLuint* first = static_cast<const GLuint*>(indices);
  draw.indices.assign(first, first + count);
  // The binding survives switching texturing off, so the draw records 0 then, not the name still
  // bound.
  draw.texture = rec().texturing ? rec().bound : 0;
  draw.color = rec().color;
  draw.colorArray = rec().colorArray;
  rec().draws.push_back(draw);
  note("DrawElements " + std::to_string(count));
}
// Names are consecutive and the first is returned: a range of 3 on a new recorder gives 1, 2, 3
// and returns 1. Deleted names are not handed out again.
GLuint genLists(GLsizei range) {
  GLuint first = rec().nextList;
  for (GLsizei i = 0; i < range; ++i) rec().lists.insert(rec().nextList++);
  note("GenLists");
  return first;
}
void newList(GLuint list, GLenum) { note("NewList " + std::to_string(list)); }
void endList() { note("EndList"); }
void callList(GLuint list) { note("CallList " + std::to_string(list)); }
void deleteLists(GLuint list, GLsizei range) {
  for (GLsizei i = 0; i < range; ++i) rec().lists.erase(list + static_cast<GLuint>(i));
  note("DeleteLists " + std::to_string(list));
}

}  // namespace

GLRecorder::GLRecorder() {
  active = this;
  // Starts from the real table, so entries not replaced below still lead to the real functions.
  glTable table = GLTableReal();
  table.GetError = getError;
  table.GenTextures = genTextures;
  table.DeleteTextures = deleteTextures;
  table.BindTexture = bindTexture;
  table.TexParameteri = texParameteri;
  table.TexImage2D = texImage2D;
  table.Enable = enable;
  table.Disable = disable;
  table.EnableClientState = enableClientState;
  table.DisableClientState = disableClientState;
  table.TexCoordPointer = texCoordPointer;
  table.VertexPointer = vertexPointer;
  table.ColorPointer = colorPointer;
  table.NormalPointer = normalPointer;
  table.Color4fv = color4fv;
  table.DrawElements = drawElements;
  table.GenLists = genLists;
  table.NewList = newList;
  table.EndList = endList;
  table.CallList = callList;
  table.DeleteLists = deleteLists;
  GLTableSet(table);
}

GLRecorder::~GLRecorder() {
  // The table goes back before the pointer is cleared, as the recording functions depend on that
  // pointer.
  GLTableReset();
  active = nullptr;
}

// Matches by prefix, so "CallList 1" also counts "CallList 12", and "Enable" also counts
// "EnableClientState"; "Enable " with the space does not.
int GLRecorder::count(const std::string& prefix) const {
  int n = 0;
  for (const std::string& call : calls) n += call.starts_with(prefix) ? 1 : 0;
  return n;
}

// Changes a copy and installs nothing; the caller has to set it. Entries not named here, such as
// TexImage2D, keep doing what the current table does.
glTable GLQuietTable() {
  glTable quiet = GLTable();
  quiet.Enable = quiet.Disable = quiet.EnableClientState = quiet.DisableClientState = [](GLenum) {};
  quiet.TexCoordPointer = quiet.VertexPointer = quiet.ColorPointer = [](GLint, GLenum, GLsizei, const void*) {};
  quiet.NormalPointer = [](GLenum, GLsizei, const void*) {};
  quiet.Color4fv = [](const GLfloat*) {};
  quiet.DrawElements = [](GLenum, GLsizei, GLenum, const void*) {};
  quiet.BindTexture = [](GLenum, GLuint) {};
  quiet.CallList = [](GLuint) {};
  return quiet;
}
