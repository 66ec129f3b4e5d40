#include "stage/OffscreenContext.h"

#include "frame/Framebuffer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kivo {

namespace {

// The few EGL calls needed, taken from libEGL at run time.
struct EglCalls {
    void* library = nullptr;
    PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
    PFNEGLQUERYSTRINGPROC queryString = nullptr;
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay = nullptr;
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLBINDAPIPROC bindApi = nullptr;
    PFNEGLCREATECONTEXTPROC createContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
    PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
    PFNEGLGETERRORPROC getError = nullptr;

    // Empty when every call was found, else what is missing.
    std::string load() {
        library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* error = dlerror();
            return std::string("no EGL (") + (error ? error : "libEGL.so.1 cannot be loaded") +
                   "; Debian's libegl1 and libegl-mesa0 give it)";
        }
        getProcAddress =
            reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(library, "eglGetProcAddress"));
        if (!getProcAddress) return "libEGL.so.1 has no eglGetProcAddress";
        look(queryString, "eglQueryString");
        look(getPlatformDisplay, "eglGetPlatformDisplayEXT");
        look(initialize, "eglInitialize");
        look(bindApi, "eglBindAPI");
        look(createContext, "eglCreateContext");
        look(destroyContext, "eglDestroyContext");
        look(makeCurrent, "eglMakeCurrent");
        look(getError, "eglGetError");
        if (!queryString || !initialize || !bindApi || !createContext || !destroyContext ||
            !makeCurrent || !getError)
            return "no EGL 1.4 (libEGL.so.1 lacks its calls)";
        return "";
    }

    template <typename Call> void look(Call& call, const char* name) {
        call = reinterpret_cast<Call>(getProcAddress(name));
    }
};

EglCalls egl;
EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;

GlFunction lookUpThroughEgl(const char* name) {
    return reinterpret_cast<GlFunction>(egl.getProcAddress(name));
}

std::string eglErrorText() {
    char text[32];
    std::snprintf(text, sizeof text, "EGL error 0x%04X", static_cast<unsigned>(egl.getError()));
    return text;
}

// Whether the client extensions (those of no display) name `extension` exactly.
bool clientExtension(const char* extension) {
    const char* list = egl.queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const std::string names = std::string(" ") + (list ? list : "") + " ";
    return names.find(std::string(" ") + extension + " ") != std::string::npos;
}

// What keeps EGL's surfaceless platform from starting when Mesa's driver is not where its
// loader looks (Mesa's own line about it is kept quiet), or empty when it is there and the
// cause is something else.
std::string missingDriver() {
    const char* asked = std::getenv("LIBGL_DRIVERS_PATH");
    std::string folders = asked && *asked ? asked : "";
    if (folders.empty()) {
#if defined(__x86_64__)
        folders = "/usr/lib/x86_64-linux-gnu/dri:";
#elif defined(__aarch64__)
        folders = "/usr/lib/aarch64-linux-gnu/dri:";
#endif
        folders += "/usr/lib/dri:/usr/lib64/dri";
    }
    const std::string driver = "swrast_dri.so"; // the software driver, all there is here
    std::string shown;
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            if (::access((folder + "/" + driver).c_str(), R_OK) == 0) return "";
            shown += (shown.empty() ? "" : ", ") + folder;
        }
        start = end + 1;
    }
    return "Mesa's driver " + driver + " is in none of " + shown +
           (asked && *asked ? " (LIBGL_DRIVERS_PATH)" : "; Debian's libgl1-mesa-dri gives it");
}

std::string openContext() {
    // Mesa says on stderr what its loader could not find, in words of its own and with a
    // blank line; what it means for this program is said in one line of ours instead. A
    // level the user set is theirs to keep.
    setenv("EGL_LOG_LEVEL", "fatal", 0);
    if (!egl.library) {
        const std::string missing = egl.load();
        if (!missing.empty()) {
            if (egl.library) dlclose(egl.library);
            egl = EglCalls{};
            return missing;
        }
    }
    // The display is started once and kept, as a window system is: terminating it would
    // unload Mesa's driver, and with it what a later context needs.
    if (display == EGL_NO_DISPLAY) {
        if (!clientExtension("EGL_MESA_platform_surfaceless") || !egl.getPlatformDisplay)
            return "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless; Debian's "
                   "libegl-mesa0 gives it)";
        const EGLDisplay surfaceless = egl.getPlatformDisplay(
            EGL_PLATFORM_SURFACELESS_MESA, reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
        EGLint major = 0, minor = 0;
        if (surfaceless == EGL_NO_DISPLAY || !egl.initialize(surfaceless, &major, &minor)) {
            const std::string missing = missingDriver();
            return "EGL's surfaceless platform could not be started (" + eglErrorText() + ")" +
                   (missing.empty() ? "" : ": " + missing);
        }
        display = surfaceless;
    }
    if (!egl.bindApi(EGL_OPENGL_API))
        return "EGL offers no desktop OpenGL (" + eglErrorText() + ")";
    // No config and no surface: the context draws only into framebuffer objects. Asking for
    // no version gives the compatibility profile.
    context = egl.createContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
        return "EGL could not make an OpenGL context without a surface (" + eglErrorText() + ")";
    if (!egl.makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return "EGL could not make its context current (" + eglErrorText() + ")";
    setGlFunctionLookup(lookUpThroughEgl);
    return "";
}

} // namespace

bool openOffscreenContext(std::string& why) {
    closeOffscreenContext();
    why = openContext();
    if (why.empty()) return true;
    closeOffscreenContext();
    return false;
}

void closeOffscreenContext() {
    if (context == EGL_NO_CONTEXT) return;
    egl.makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    egl.destroyContext(display, context);
    context = EGL_NO_CONTEXT;
}

} // namespace kivo
