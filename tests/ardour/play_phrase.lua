-- Plays a MIDI phrase through TWX9 in a headless Ardour session and exports the master bus.
--
-- Read from the environment:
--   TWX9_SESSION   folder for the new session (must not exist)
--   TWX9_EXPORT    folder for the exported file "phrase.wav"
--   TWX9_NOTES     "channel:key:start:length;..." with channel 1-16 and times in beats
--   TWX9_PARAMS    "index=value,..." plug-in parameters set before playing (may be empty)
--   TWX9_SECONDS   length of the export
--   TWX9_PRESET    id of the export preset
--   TWX9_PLUGIN    "LV2" for the LV2 edition (found by its URI on LV2_PATH); otherwise the VST one

local function env(name)
	local v = os.getenv(name)
	assert(v, name .. " is not set")
	return v
end

local rate = 48000
AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(env("TWX9_SESSION"), "twx9", rate), "cannot create the session")

local info
if os.getenv("TWX9_PLUGIN") == "LV2" then
	info = ARDOUR.LuaAPI.new_plugin_info("urn:klingelstein-sonax:twx9", ARDOUR.PluginType.LV2)
else
	info = ARDOUR.LuaAPI.new_plugin_info("TWX9", ARDOUR.PluginType.LXVST)
end
assert(not info:isnil(), "Ardour does not know TWX9 (scan it first)")
local tracks = Session:new_midi_track(
	ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
	true, info, nil, nil, 1, "organ", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
local organ = track:nth_plugin(0)
assert(not organ:isnil(), "the track has no instrument")

for index, value in string.gmatch(os.getenv("TWX9_PARAMS") or "", "(%d+)=([%d.]+)") do
	assert(ARDOUR.LuaAPI.set_processor_param(organ, tonumber(index), tonumber(value)), "cannot set parameter " .. index)
end

-- The session tool cannot make a MIDI source, but bouncing the empty track up to its instrument
-- yields an empty MIDI region to write the notes into.
local length = math.floor(tonumber(env("TWX9_SECONDS")) * rate)
local region = track:bounce_range(0, length, ARDOUR.InterThreadInfo(), organ, false, "phrase")
assert(not region:isnil(), "the bounce made no region")
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
local model = region:to_midiregion():midi_source(0):model()
local diff = model:new_note_diff_command("phrase")
local ticksPerBeat = 1920
for channel, key, start, beats in string.gmatch(env("TWX9_NOTES"), "(%d+):(%d+):([%d.]+):([%d.]+)") do
	local at = math.floor(tonumber(start) * ticksPerBeat + 0.5)
	local span = math.floor(tonumber(beats) * ticksPerBeat + 0.5)
	diff:add(ARDOUR.LuaAPI.new_noteptr(tonumber(channel) - 1,
		Temporal.Beats(at // ticksPerBeat, at % ticksPerBeat),
		Temporal.Beats(span // ticksPerBeat, span % ticksPerBeat), tonumber(key), 100))
end
model:apply_command(Session, diff)

local export = Session:simple_export()
export:set_folder(env("TWX9_EXPORT"))
export:set_name("phrase")
export:set_range(0, length)
assert(export:set_preset(env("TWX9_PRESET")), "the export preset is missing")
assert(export:run_export(), "the export failed")
print("exported " .. length .. " frames")
