// The editor font shared by every script editor and by printing; the settings file
// keeps it on the old weight scale (50 normal, 63 demi-bold, 75 bold).
#pragma once
#include <string>

#include <QFont>

QFont& edit_font();
void set_editfont(const char* family, int point_size, int weight, int italic);
void get_editfont(std::string& family, int& point_size, int& weight, int& italic);
