#pragma once

// A readable description of a list for logs: "empty array", or the count
// followed by one quoted line per element.

#include <string>
#include <vector>

std::string jqArrayDescription(const std::vector<std::string>& elementDescriptions);
