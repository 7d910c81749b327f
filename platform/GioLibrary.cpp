#include "platform/GioLibrary.h"

#include <dlfcn.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gio/gunixmounts.h>

void* CGioLibrary::Symbol(const char* name) {
    static void* const library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    return library == nullptr ? nullptr : dlsym(library, name);
}

// A stand-in for the library's function `name`: the real one, looked up on the first call,
// gets the call; `failed` is the result when there is none.
#define QM_GIO_CALL(result, name, params, args, failed)                                           \
    extern "C" result name params {                                                               \
        using Function = result(*) params;                                                        \
        static const Function real = reinterpret_cast<Function>(CGioLibrary::Symbol(#name));    \
        if (real == nullptr)                                                                      \
            return failed;                                                                        \
        return real args;                                                                         \
    }
// The same for functions without a result: when the real one is missing, the call does nothing.
// `params` and `args` bring their own parentheses, so `real args` becomes, for example,
// `real(object)`.
#define QM_GIO_VOID_CALL(name, params, args)                                                      \
    extern "C" void name params {                                                                 \
        using Function = void(*) params;                                                          \
        static const Function real = reinterpret_cast<Function>(CGioLibrary::Symbol(#name));    \
        if (real != nullptr)                                                                      \
            real args;                                                                            \
    }

// Objects and their types (the object library, loaded with the file library).
QM_GIO_VOID_CALL(g_object_unref, (gpointer object), (object))
QM_GIO_CALL(GTypeInstance*, g_type_check_instance_cast, (GTypeInstance * instance, GType type),
            (instance, type), nullptr)
QM_GIO_CALL(gboolean, g_type_check_instance_is_a, (GTypeInstance * instance, GType type),
            (instance, type), FALSE)

// Files, the trash and default applications.
QM_GIO_CALL(GFile*, g_file_new_for_path, (const char* path), (path), nullptr)
QM_GIO_CALL(char*, g_file_get_uri, (GFile * file), (file), nullptr)
QM_GIO_CALL(gboolean, g_file_trash, (GFile * file, GCancellable* cancellable, GError** error),
            (file, cancellable, error), FALSE)
QM_GIO_CALL(GAppInfo*, g_file_query_default_handler,
            (GFile * file, GCancellable* cancellable, GError** error), (file, cancellable, error),
            nullptr)
QM_GIO_CALL(gboolean, g_app_info_launch,
            (GAppInfo * appinfo, GList* files, GAppLaunchContext* context, GError** error),
            (appinfo, files, context, error), FALSE)
QM_GIO_CALL(GType, g_desktop_app_info_get_type, (void), (), 0)
QM_GIO_CALL(gboolean, g_desktop_app_info_launch_uris_as_manager,
            (GDesktopAppInfo * appinfo, GList* uris, GAppLaunchContext* context,
             GSpawnFlags spawnFlags, GSpawnChildSetupFunc setup, gpointer setupData,
             GDesktopAppLaunchCallback pidCallback, gpointer pidCallbackData, GError** error),
            (appinfo, uris, context, spawnFlags, setup, setupData, pidCallback, pidCallbackData,
             error),
            FALSE)

// Icons and the mount table.
QM_GIO_CALL(GType, g_themed_icon_get_type, (void), (), 0)
QM_GIO_CALL(const gchar* const*, g_themed_icon_get_names, (GThemedIcon * icon), (icon), nullptr)
QM_GIO_CALL(GList*, g_unix_mounts_get, (guint64 * timeRead), (timeRead), nullptr)
QM_GIO_VOID_CALL(g_unix_mount_free, (GUnixMountEntry * entry), (entry))
QM_GIO_CALL(const char*, g_unix_mount_get_mount_path, (GUnixMountEntry * entry), (entry), nullptr)
QM_GIO_CALL(const char*, g_unix_mount_get_device_path, (GUnixMountEntry * entry), (entry),
            nullptr)
QM_GIO_CALL(const char*, g_unix_mount_get_fs_type, (GUnixMountEntry * entry), (entry), nullptr)
QM_GIO_CALL(char*, g_unix_mount_guess_name, (GUnixMountEntry * entry), (entry), nullptr)
QM_GIO_CALL(GIcon*, g_unix_mount_guess_icon, (GUnixMountEntry * entry), (entry), nullptr)
QM_GIO_CALL(gboolean, g_unix_is_system_fs_type, (const char* fsType), (fsType), FALSE)
