#pragma once

// The look of a task report's Markdown in the report viewer.

#include "design/theme/app_theme.h"
#include "utils/markdown/markdown_document.h"

namespace task_report {

markdown::DocumentStyle markdownStyle(Brightness brightness);

}  // namespace task_report
