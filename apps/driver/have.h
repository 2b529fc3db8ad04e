// Which optional modules this build links: the build defines SP_HAVE_<MODULE>=1 for each library that
// exists; the rest read 0 here, so `#if SP_HAVE_TOUCH` is always well defined. A library whose header
// the driver needs is not written yet counts as missing too.
#pragma once

#ifndef SP_HAVE_CONTENT
#define SP_HAVE_CONTENT 0
#endif
#ifndef SP_HAVE_PREFS
#define SP_HAVE_PREFS 0
#endif
#ifndef SP_HAVE_INPUT
#define SP_HAVE_INPUT 0
#endif
#ifndef SP_HAVE_TOUCH
#define SP_HAVE_TOUCH 0
#endif
#ifndef SP_HAVE_PLATFORM_UI
#define SP_HAVE_PLATFORM_UI 0
#endif
#ifndef SP_HAVE_RENDER
#define SP_HAVE_RENDER 0
#endif
#ifndef SP_HAVE_AUDIO
#define SP_HAVE_AUDIO 0
#endif
#ifndef SP_HAVE_ANIMATION
#define SP_HAVE_ANIMATION 0
#endif
#ifndef SP_HAVE_TWEEN
#define SP_HAVE_TWEEN 0
#endif
#ifndef SP_HAVE_ANALYTICS
#define SP_HAVE_ANALYTICS 0
#endif
#ifndef SP_HAVE_ADS
#define SP_HAVE_ADS 0
#endif
#ifndef SP_HAVE_APP
#define SP_HAVE_APP 0
#endif
#ifndef SP_HAVE_PHYSICS
#define SP_HAVE_PHYSICS 0
#endif
#ifndef SP_HAVE_NAVIGATION
#define SP_HAVE_NAVIGATION 0
#endif
#ifndef SP_HAVE_KIT
#define SP_HAVE_KIT 0
#endif
#ifndef SP_HAVE_CORE
#define SP_HAVE_CORE 0
#endif

// Headers that may still be on their way while their library already builds.
#if SP_HAVE_PHYSICS && !__has_include("platform/physics/physics_system.h")
#undef SP_HAVE_PHYSICS
#define SP_HAVE_PHYSICS 0
#endif
#if SP_HAVE_NAVIGATION && !__has_include("platform/navigation/nav_system.h")
#undef SP_HAVE_NAVIGATION
#define SP_HAVE_NAVIGATION 0
#endif
#if SP_HAVE_KIT && !__has_include("platform/kit/kit.h")
#undef SP_HAVE_KIT
#define SP_HAVE_KIT 0
#endif
#if SP_HAVE_CORE && !__has_include("core/register_types.h")
#define SP_HAVE_GAME_TYPES 0
#elif SP_HAVE_CORE
#define SP_HAVE_GAME_TYPES 1
#else
#define SP_HAVE_GAME_TYPES 0
#endif
