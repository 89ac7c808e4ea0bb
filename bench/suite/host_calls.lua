-- Calls of a host function: run by bench_host_lua, which registers mix.
local N = 7000000 -- callgrind: 100000
local mix = mix
local s = 0
for i = 1, N do
  s = mix(s, i)
end
print(s)
