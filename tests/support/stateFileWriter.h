// Byte builders for state files: good files and every kind of damaged one.
// Lengths are computed from the content unless a test gives its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One variable of a state record: name, type byte and the value's bytes.
std::string StateFileVariable(const std::string& name, uint8_t type, const std::string& value);
std::string StateFileBool(const std::string& name, uint8_t byte);
std::string StateFileInteger(const std::string& name, int32_t value);
std::string StateFileString(const std::string& name, const std::string& value);

// A state record: record length, name, variable count, the variables.
std::string StateFileRecord(const std::string& name, const std::vector<std::string>& variables,
                            std::optional<int32_t> count = {}, std::optional<int32_t> recordLength = {});

// A chunk: 3-byte tag, int32 length, content.
std::string StateFileChunk(const std::string& tag, const std::string& content,
                           std::optional<int32_t> length = {});

// The version and the chunks.
std::string StateFileBuild(const std::vector<std::string>& chunks, int32_t version = 1);
