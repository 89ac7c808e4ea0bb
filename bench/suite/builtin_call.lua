-- A loop that calls a built-in in its body: math.floor of a float.
local N = 20000000 -- callgrind: 500000
local floor = math.floor
local s = 0
for i = 1, N do
  s = s + floor(i * 0.5) % 7
end
print(s)
