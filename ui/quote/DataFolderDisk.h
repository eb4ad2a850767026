#pragma once

// The disk the current engine writes its data folder through, for the small
// files the screens keep by key (JWFiles): the system's when no engine is
// current (a screen opened alone). Main thread.

#include "platform/Disk.h"

const platform::Disk& dataFolderDisk();
