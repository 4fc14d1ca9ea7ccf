#pragma once

// The packaged assets live in the core library; a static library's resources are only registered
// when someone asks for them, so every program calls this once before it reads ":/".
void initAppResources();
