/*
 * Nests byte strings from the inside out: typed variables go into records, and chunks follow the
 * version number. Each level takes finished bytes without looking into them, so a part damaged on
 * purpose stays as it is in the whole.
 */
#include "stateFileWriter.h"

#include "testSupport.h"

std::string StateFileVariable(const std::string& name, uint8_t type, const std::string& value) {
  return ByteWriter().str(name).u8(type).bytes(value).data();
}

std::string StateFileBool(const std::string& name, uint8_t byte) {
  return StateFileVariable(name, 1, ByteWriter().u8(byte).data());
}

std::string StateFileInteger(const std::string& name, int32_t value) {
  return StateFileVariable(name, 2, ByteWriter().i32(value).data());
}

std::string StateFileString(const std::string& name, const std::string& value) {
  return StateFileVariable(name, 3, ByteWriter().str(value).data());
}

std::string StateFileRecord(const std::string& name, const std::vector<std::string>& variables,
                            std::optional<int32_t> count, std::optional<int32_t> recordLength) {
  ByteWriter body;
  body.str(name).i32(count.value_or(static_cast<int32_t>(variables.size())));
  for (const std::string& variable : variables) body.bytes(variable);
  // The length counts the prefixed name, the variable count and the variables, but not itself: a
  // record "Game" without variables gets 4 + 4 + 4 = 12.
  return ByteWriter().i32(recordLength.value_or(static_cast<int32_t>(body.size()))).bytes(body.data()).data();
}

std::string StateFileChunk(const std::string& tag, const std::string& content, std::optional<int32_t> length) {
  // A given length changes the number alone; the content is still written whole.
  return ByteWriter().bytes(tag).i32(length.value_or(static_cast<int32_t>(content.size()))).bytes(content).data();
}

std::string StateFileBuild(const std::vector<std::string>& chunks, int32_t version) {
  ByteWriter out;
  out.i32(version);
  for (const std::string& chunk : chunks) out.bytes(chunk);
  return out.data();
}
