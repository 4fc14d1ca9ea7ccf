#pragma once

// The look of an answer's Markdown in a chat bubble.

#include "design/theme/app_theme.h"
#include "utils/markdown/markdown_document.h"

namespace chat_markdown {

// `scale`: the window's text scale (AppTextStyle::scaleFactor).
markdown::DocumentStyle style(Brightness brightness, double scale);

}  // namespace chat_markdown
