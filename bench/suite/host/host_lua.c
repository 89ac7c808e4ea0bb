/* Runs a Lua file in a state with the standard libraries and one host
   function, mix(a, b), the same function that the Script host registers. The
   script prints its own checksum.

     $ bench_host_lua host_calls.lua */

#include <stdio.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

static int mix(lua_State* L) {
    lua_Integer a = luaL_checkinteger(L, 1);
    lua_Integer b = luaL_checkinteger(L, 2);
    lua_pushinteger(L, (a * 31 + b) % 1000003);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: bench_host_lua FILE\n", stderr);
        return 2;
    }
    lua_State* L = luaL_newstate();
    if (L == NULL) {
        fputs("bench_host_lua: out of memory\n", stderr);
        return 1;
    }
    luaL_openlibs(L);
    lua_register(L, "mix", mix);
    int status = luaL_dofile(L, argv[1]);
    if (status != LUA_OK) fprintf(stderr, "%s\n", lua_tostring(L, -1));
    lua_close(L);
    return status == LUA_OK ? 0 : 1;
}
