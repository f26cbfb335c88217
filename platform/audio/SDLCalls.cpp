// The SDL2 functions the audio output calls, each handed on to SDL's own, which is opened at the
// first call (platform/LazyLibrary.h). The program does not link SDL2: a function added to the
// output is added here too, or it fails to link.
#include "platform/LazyLibrary.h"

#include <SDL2/SDL.h>

using vlk::platform::CallInto;

namespace {

// SDL 2 has kept this soname since its first release.
vlk::platform::LazyLibrary& sdl()
{
    static vlk::platform::LazyLibrary library { "libSDL2-2.0.so.0" };
    return library;
}

} // namespace

extern "C" {

void SDL_CloseAudioDevice(SDL_AudioDeviceID dev)
{
    CallInto<SDL_CloseAudioDevice>(sdl(), __func__, dev);
}

const char* SDL_GetAudioDeviceName(int index, int iscapture)
{
    return CallInto<SDL_GetAudioDeviceName>(sdl(), __func__, index, iscapture);
}

int SDL_GetNumAudioDevices(int iscapture)
{
    return CallInto<SDL_GetNumAudioDevices>(sdl(), __func__, iscapture);
}

int SDL_InitSubSystem(Uint32 flags)
{
    return CallInto<SDL_InitSubSystem>(sdl(), __func__, flags);
}

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
    SDL_AudioSpec* obtained, int allowed_changes)
{
    return CallInto<SDL_OpenAudioDevice>(
        sdl(), __func__, device, iscapture, desired, obtained, allowed_changes);
}

void SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on)
{
    CallInto<SDL_PauseAudioDevice>(sdl(), __func__, dev, pause_on);
}

void SDL_QuitSubSystem(Uint32 flags)
{
    CallInto<SDL_QuitSubSystem>(sdl(), __func__, flags);
}

SDL_bool SDL_SetHint(const char* name, const char* value)
{
    return CallInto<SDL_SetHint>(sdl(), __func__, name, value);
}

} // extern "C"
