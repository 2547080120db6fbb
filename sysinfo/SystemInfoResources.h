// Texts of the program that are not built from data.
#pragma once

inline constexpr char SNoVersionInfo[] = "No version info";
