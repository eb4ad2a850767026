#pragma once

// The application life-cycle notifications of the phone's platform. The
// desktop host posts each on the default centre, on the main queue, right
// after the application delegate's call of the same name
// (ui/uikit/ApplicationLifeCycle.h); no object, no userInfo. Parts that have
// no line to the delegate observe them (the trading-time tables re-check
// when the application becomes active).

namespace platform {

inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

}  // namespace platform
