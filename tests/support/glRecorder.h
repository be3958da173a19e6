// A GL table that records what the graphics modules ask of OpenGL instead of
// drawing, for tests that need no window. Texture and display-list names are
// handed out from 1 upward; glGetError answers from a queue the test fills.
#pragma once

#include <GL/gl.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "fwkGL.h"

// The current GL table with every drawing entry doing nothing: benchmarks run
// their frames on it to time the program's own work, not the rasteriser's.
glTable GLQuietTable();

class GLRecorder {
 public:
  struct Draw {
    GLenum mode = 0;
    std::vector<GLuint> indices;
    GLuint texture = 0;        // bound when texturing was on, else 0
    std::vector<float> color;  // the current colour
    bool colorArray = false;
  };

  GLRecorder();   // installs itself
  ~GLRecorder();  // puts the real table back

  std::vector<std::string> calls;  // one entry per call, e.g. "CallList 3"
  std::vector<Draw> draws;
  std::deque<GLenum> errors;       // answered by GetError, then GL_NO_ERROR
  std::set<GLuint> textures;       // live texture names
  std::set<GLuint> lists;          // live display lists
  // One entry per upload of pixels (glTexImage2D with data): the texture
  // bound, its size and a digest of the bytes.
  struct Upload {
    GLuint texture = 0;
    GLsizei width = 0, height = 0;
    size_t digest = 0;
  };
  std::vector<Upload> uploads;
  GLuint bound = 0;
  bool texturing = false;
  bool colorArray = false;
  std::vector<float> color = {1, 1, 1, 1};
  GLuint nextTexture = 1;
  GLuint nextList = 1;

  int count(const std::string& prefix) const;
  static GLRecorder* active;
};
