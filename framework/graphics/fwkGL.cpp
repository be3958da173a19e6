// fwkGL: the table of OpenGL entry points; see fwkGL.h.
#include "fwkGL.h"

namespace {

// Filled by position, so the order must match the fields of glTable; glEnable and glDisable share
// a signature, and swapping them would still compile.
const glTable kReal = {
    glGetError,     glGenTextures, glDeleteTextures,   glBindTexture,
    glTexParameteri, glTexImage2D, glEnable,           glDisable,
    glEnableClientState, glDisableClientState, glTexCoordPointer,
    glVertexPointer, glColorPointer, glNormalPointer, glColor4fv, glDrawElements,
    glGenLists, glNewList, glEndList, glCallList, glDeleteLists,
};

glTable current = kReal;

}  // namespace

const glTable& GLTable() { return current; }

const glTable& GLTableReal() { return kReal; }

// Copies the table, so the caller's own may go away afterwards.
void GLTableSet(const glTable& table) { current = table; }

void GLTableReset() { current = kReal; }
