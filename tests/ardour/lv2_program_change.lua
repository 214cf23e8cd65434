-- The LV2 edition in a headless Ardour session: a MIDI program change sent to it, and what
-- Ardour then shows and keeps; or, run again on the saved session, what the reopened one plays.
--
-- Read from the environment:
--   TWX9_SESSION   folder of the session (made by the first run, which must not find it)
--   TWX9_STEP      "change" (make, warm up, send program change 7, save) or "reload"
--
-- Prints one line per look: "<when>: program=<Program control> current=<Current program> click=<Click control>"

local function env(name)
	local v = os.getenv(name)
	assert(v, name .. " is not set")
	return v
end

local function show(when, organ)
	local ok = false
	-- Ardour numbers the organ's control ports from 0: 0..65 the parameters (Click is 1),
	-- 66 Program, 67 Current program.
	print(string.format("%s: program=%g current=%g click=%g", when,
		ARDOUR.LuaAPI.get_processor_param(organ, 66, ok),
		ARDOUR.LuaAPI.get_plugin_insert_param(organ:to_insert(), 67, ok),
		ARDOUR.LuaAPI.get_processor_param(organ, 1, ok)))
end

AudioEngine:set_backend("None (Dummy)", "", "")
if env("TWX9_STEP") == "change" then
	assert(create_session(env("TWX9_SESSION"), "twx9", 48000), "cannot create the session")
	local info = ARDOUR.LuaAPI.new_plugin_info("urn:klingelstein-sonax:twx9", ARDOUR.PluginType.LV2)
	assert(not info:isnil(), "Ardour does not know the LV2 edition (LV2_PATH)")
	local tracks = Session:new_midi_track(
		ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
		true, info, nil, nil, 1, "organ", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	local organ = tracks:front():nth_plugin(0)
	assert(not organ:isnil(), "the track has no instrument")
	-- The organ takes MIDI once it has run for 1.5 s; the dummy engine runs in real time.
	ARDOUR.LuaAPI.usleep(2500000)
	show("before", organ)
	local parser = ARDOUR.RawMidiParser()
	for _, byte in ipairs({0xC0, 7}) do
		if parser:process_byte(byte) then
			organ:to_insert():write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(), parser:midi_buffer())
		end
	end
	ARDOUR.LuaAPI.usleep(500000)
	show("changed", organ)
	Session:save_state("", false, false, false, false, false)
	organ = nil
	tracks = nil
else
	assert(load_session(env("TWX9_SESSION"), "twx9"), "cannot open the session")
	ARDOUR.LuaAPI.usleep(500000)
	for track in Session:get_tracks():iter() do
		local organ = track:nth_plugin(0)
		if not organ:isnil() then show("reopened", organ) end
		organ = nil
	end
end
collectgarbage()
