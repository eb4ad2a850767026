/*
 * Appends each element as given, so the elements a and b give count:2{ and then "a", and "b", on
 * lines of their own.
 */
#include "engine/core/JQArrayDescription.h"

#include <fmt/format.h>

std::string jqArrayDescription(const std::vector<std::string>& elementDescriptions) {
  if (elementDescriptions.empty()) return "empty array";
  std::string text = fmt::format("\ncount:{}{{\n", elementDescriptions.size());
  for (const auto& element : elementDescriptions) text += fmt::format("\"{}\",\n", element);
  text += "\n}";
  return text;
}
