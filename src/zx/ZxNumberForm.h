// How text output writes its numbers: the text that begins each line, and
// the values in decimal or as two hex digits behind a prefix. The options
// hold it as typed; an image and the writers hold the lead text as
// CZxImage::LeadText() forms it.
#pragma once

#include <string>

struct SZxNumberForm {
    std::string leadText = "db ";
    bool hex = false;
    std::string hexPrefix = "$";
};
