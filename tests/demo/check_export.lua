-- Loads an exported Lua data file and checks it against the sample's member
-- table and the demo's settings.
-- Usage: lua5.4 check_export.lua EXPORT.lua MEMBERS.tsv CONFIG.ini
local export_path, members_path, config_path = arg[1], arg[2], arg[3]

local failures = 0
local function fail(message)
  failures = failures + 1
  io.stderr:write("FAIL: ", message, "\n")
end

-- The chunk runs with an environment of its own, so it can set only the two tables.
local env = {}
local chunk, load_error = loadfile(export_path, "t", env)
if not chunk then error("cannot load " .. export_path .. ": " .. load_error) end
chunk()
local users, config = env.QuorvaneUsers, env.QuorvaneConfig
if type(users) ~= "table" then error("QuorvaneUsers is not a table") end
if type(config) ~= "table" then error("QuorvaneConfig is not a table") end

-- Members: name (UTF-8) in column 1, current points in column 8; a header line first.
local expected_count = 0
local line_number = 0
for line in io.lines(members_path) do
  line_number = line_number + 1
  if line_number > 1 then
    local fields = {}
    for field in (line .. "\t"):gmatch("([^\t]*)\t") do fields[#fields + 1] = field end
    local name, points = fields[1], tonumber(fields[8])
    expected_count = expected_count + 1
    if users[name] == nil then
      fail(string.format("member %q is missing", name))
    elseif users[name] ~= points then
      fail(string.format("member %q has %s points, expected %s", name, tostring(users[name]), tostring(points)))
    end
  end
end
local count = 0
for _ in pairs(users) do count = count + 1 end
if count ~= expected_count then
  fail(string.format("QuorvaneUsers has %d entries, expected %d", count, expected_count))
end

-- Settings: each config.ini key and the export key it becomes.
local export_keys = {
  Min = "quorvane_min_bid", Max = "quorvane_max_bid", Take = "takedkps",
  Timer = "timer", TimerBid = "timerbid", UseWebDkps = "use_web_dkp",
  AutoUpdatedkps = "autoupdate", SecretBids = "secretbids",
}
local settings = {}
for line in io.lines(config_path) do
  local key, value = line:match("^(%w+)=(.*)$")
  if key then settings[key] = value end
end
local config_count = 0
for _ in pairs(config) do config_count = config_count + 1 end
if config_count ~= 8 then fail(string.format("QuorvaneConfig has %d entries, expected 8", config_count)) end
for ini_key, lua_key in pairs(export_keys) do
  local expected = tonumber(settings[ini_key])
  if expected == nil then error("config.ini has no number for " .. ini_key) end
  if config[lua_key] ~= expected then
    fail(string.format("QuorvaneConfig.%s is %s, expected %s", lua_key, tostring(config[lua_key]), tostring(expected)))
  end
end

if failures > 0 then os.exit(1) end
print(string.format("export holds the %d sample members and the 8 settings", expected_count))
