// fwkGL: the OpenGL entry points that the texture, model and program code
// calls, reached through one table.
//
// The table is filled with the real OpenGL functions by default. A test may
// install its own table (a recorder that logs the calls and answers
// glGetError with an injected GL_INVALID_VALUE) and put the real one back
// afterwards; nothing else changes the table. Only the entry points listed
// here go through it.
#pragma once

#include <GL/gl.h>

struct glTable {
  GLenum (*GetError)();
  void (*GenTextures)(GLsizei count, GLuint* names);
  void (*DeleteTextures)(GLsizei count, const GLuint* names);
  void (*BindTexture)(GLenum target, GLuint name);
  void (*TexParameteri)(GLenum target, GLenum parameter, GLint value);
  void (*TexImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                     GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels);
  void (*Enable)(GLenum capability);
  void (*Disable)(GLenum capability);
  void (*EnableClientState)(GLenum array);
  void (*DisableClientState)(GLenum array);
  void (*TexCoordPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
  // Models and state programs.
  void (*VertexPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
  void (*ColorPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
  void (*NormalPointer)(GLenum type, GLsizei stride, const void* pointer);
  void (*Color4fv)(const GLfloat* color);
  void (*DrawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);
  GLuint (*GenLists)(GLsizei range);
  void (*NewList)(GLuint list, GLenum mode);
  void (*EndList)();
  void (*CallList)(GLuint list);
  void (*DeleteLists)(GLuint list, GLsizei range);
};

// The table in use.
const glTable& GLTable();
// The table of the real OpenGL functions.
const glTable& GLTableReal();
// Installs another table (every entry must be set); GLTableReset puts the
// real one back.
void GLTableSet(const glTable& table);
void GLTableReset();
