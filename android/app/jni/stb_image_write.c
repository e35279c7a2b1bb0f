/* The implementation of stb's image writer, which Debian's libstb carries compiled. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
