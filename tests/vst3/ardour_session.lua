-- Brisomel's VST 3 build in a headless Ardour session, run twice by
-- tests/ardour/run-luasession.sh with SESSION_DIR, AMBIX_FILE and PHASE from
-- the environment.  PHASE=create: a four-channel track with strict I/O plays
-- an ambiX file of a 1 kHz source at the left into the plug-in, added with no
-- pin changes; a changed value is saved with the session.  PHASE=reload (a
-- new process, as a user reopening the session): the value is still there.
-- PHASE=reload-1.0.0: a session saved with version 1.0.0 opens with its settings.
local T = dofile (os.getenv ("BRISOMEL_ARDOUR_LIB"))
local session_dir = os.getenv ("SESSION_DIR")
local wav = T.read_wav (os.getenv ("AMBIX_FILE"))

-- What a listener should get, stated on its own: a cardioid pair at ±45°
-- (the defaults) hears a source at the left 15.3 dB louder on the left; at
-- Width 30° (±30°) the lead is 20·log10(0.75 / 0.25) = 9.54 dB.
local LEAD_DEFAULT = 15.31
local LEAD_WIDTH_30 = 9.54
local TOLERANCE = 0.05
local NAMES = { "Mode", "Width", "Pattern", "Rotate", "Tilt", "Tumble", "Zoom", "Zoom Method",
                "Rear Feed", "High Feed", "Input Convention", "Bypass" }

local function near (a, b) return math.abs (a - b) <= TOLERANCE end
local function silent (level) return level == -math.huge end
local function show (what, l)
	print (string.format ("%s: %.3f %.3f %.3f %.3f dB", what, l[1], l[2], l[3], l[4]))
end

T.start_engine ()

if os.getenv ("PHASE") == "reload-1.0.0" then
	-- A session Ardour saved with version 1.0.0 of the VST 3 build
	-- (tests/vst3/fixtures/ardour-1.0.0): Width 30°, Rotate 90°, Tilt -20° and
	-- Zoom Method Push set through Ardour's controls, the plug-in's state in
	-- its first layout.  This build comes back with the same settings, and
	-- the source at the left turned to the front sounds level.
	load_session (session_dir, "brisomel")
	local track = Session:route_by_name ("Ambi")
	T.check (not track:isnil (), "the 1.0.0 session has the track")
	local plugin = T.processor (track, "Brisomel Decoder")
	T.check (plugin ~= nil, "the 1.0.0 session has the plug-in")
	for _, p in ipairs ({ { 1, 30, "Width" }, { 3, 90, "Rotate" }, { 4, -20, "Tilt" }, { 7, 2, "Zoom Method" } }) do
		local v = ARDOUR.LuaAPI.get_plugin_insert_param (plugin:to_insert (), p[1], false)
		print (p[3] .. " in the 1.0.0 session: " .. tostring (v))
		T.check (near (v, p[2]), p[3] .. " is as 1.0.0 saved it")
	end
	T.add_file_player (track, wav)
	local streams = T.add_meter (track, 2)
	local r = T.measure (streams, 1.0)
	show ("streams of the 1.0.0 session", r)
	T.check (not silent (r[1]) and math.abs (r[1] - r[2]) <= TOLERANCE, "Rotate 90° from the 1.0.0 session: left and right are level")
	close_session ()
	print ("DONE")
	return
end

if os.getenv ("PHASE") == "reload" then
	load_session (session_dir, "brisomel")
	local track = Session:route_by_name ("Ambi")
	T.check (not track:isnil (), "the reloaded session has the track")
	local player = T.processor (track, "Brisomel Test Player")
	local plugin = T.processor (track, "Brisomel Decoder")
	local streams = T.processor (track, "Brisomel Test Meter")
	T.check (player and plugin and streams, "the reloaded track has the player, the plug-in and the meter")
	T.load_player (player, wav)
	-- Let the restored state and the player's first buffer pass before measuring.
	ARDOUR.LuaAPI.usleep (300000)
	local width = ARDOUR.LuaAPI.get_plugin_insert_param (plugin:to_insert (), 1, false)
	print ("Width after the reload: " .. tostring (width))
	T.check (near (width, 30), "Width is still 30° after the reload")
	local r = T.measure (streams, 1.0)
	show ("streams after the reload", r)
	T.check (near (r[1] - r[2], LEAD_WIDTH_30), "the reloaded plug-in decodes at Width 30°")
	close_session ()
	print ("DONE")
	return
end

create_session (session_dir, "brisomel", 48000)
local info = T.find_plugin (ARDOUR.PluginType.VST3, "Brisomel Decoder")
print ("plug-in: " .. info.name .. " " .. info.unique_id .. " " .. info.category)

local tracks = Session:new_audio_track (4, 4, nil, 1, "Ambi", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
track:set_strict_io (true)
T.check (track:strict_io (), "the track has strict I/O")
T.check (track:n_inputs ():n_audio () == 4 and track:n_outputs ():n_audio () == 4, "the track has four inputs and four outputs")

T.add_file_player (track, wav)
local plugin = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, ARDOUR.PluginType.VST3, "")
T.check (not plugin:isnil (), "Ardour makes an instance")
T.check (track:add_processor_by_index (plugin, 1, nil, true) == 0, "the plug-in goes on the track")
local insert = plugin:to_insert ()
T.check (insert:natural_input_streams ():n_audio () == 4 and insert:natural_output_streams ():n_audio () == 2,
         "the plug-in has four inputs and two outputs")
T.check (insert:input_streams ():n_audio () == 4 and insert:output_streams ():n_audio () == 4,
         "strict I/O keeps four streams through the insert")
local streams = T.add_meter (track, 2)
local outputs = T.add_output_probe (track)

local list = T.parameters (plugin)
T.check (#list == #NAMES, "Ardour lists " .. #NAMES .. " parameters")
for i, p in ipairs (list) do
	print (string.format ("parameter %d: %s [%g .. %g] default %g", p.port, p.name, p.lower, p.upper, p.normal))
	T.check (p.name == NAMES[i], "parameter " .. i .. " is " .. NAMES[i])
end

-- The insert's four streams: left and right from the plug-in, the rest silent.
local s = T.measure (streams, 1.0)
show ("streams after the plug-in", s)
T.check (near (s[1] - s[2], LEAD_DEFAULT), "the left stream leads by 15.3 dB")
T.check (silent (s[3]) and silent (s[4]), "streams 3 and 4 are silent")

-- The track's output ports.  Ardour's default panner for four streams on
-- four outputs (VBAP) spreads the streams over the outputs; shown, not checked.
show ("outputs through the default panner", T.measure (outputs, 1.0))
track:panner_shell ():set_bypassed (true)
local o = T.measure (outputs, 1.0)
show ("outputs with the panner bypassed", o)
T.check (near (o[1], s[1]) and near (o[2], s[2]), "outputs 1 and 2 carry left and right")
T.check (near (o[1] - o[2], LEAD_DEFAULT), "the left output leads by 15.3 dB")
T.check (silent (o[3]) and silent (o[4]), "outputs 3 and 4 are silent")

-- A change that must survive a save and a reload.
T.check (ARDOUR.LuaAPI.set_plugin_insert_param (insert, 1, 30), "Width set to 30°")
local w = T.measure (streams, 1.0)
show ("streams at Width 30°", w)
T.check (near (w[1] - w[2], LEAD_WIDTH_30), "at Width 30° the left leads by 9.54 dB")
-- Rotate, Tilt and Tumble run from -180° at normalised 0 to +180° at 1, as
-- every newer format has them, so Ardour takes their ranges as lower -180,
-- upper 180, and its Lua call set_plugin_insert_param (which tests
-- lower <= value <= upper) takes values for them.
for _, p in ipairs ({ { 3, "Rotate" }, { 4, "Tilt" }, { 5, "Tumble" } }) do
	T.check (list[p[1] + 1].lower == -180 and list[p[1] + 1].upper == 180, p[2] .. " runs from -180 to 180")
	T.check (ARDOUR.LuaAPI.set_plugin_insert_param (insert, p[1], -45), p[2] .. " set to -45° through set_plugin_insert_param")
	T.check (near (ARDOUR.LuaAPI.get_plugin_insert_param (insert, p[1], false), -45), p[2] .. " reads back -45°")
	T.check (ARDOUR.LuaAPI.set_plugin_insert_param (insert, p[1], 0), p[2] .. " set back to 0°")
end
-- Rotate 90° turns the source at the left to the front: both sides are level.
T.check (ARDOUR.LuaAPI.set_plugin_insert_param (insert, 3, 90), "Rotate set to 90° through set_plugin_insert_param")
local turned = T.measure (streams, 1.0)
show ("streams at Rotate 90° (Width 30°)", turned)
T.check (math.abs (turned[1] - turned[2]) <= TOLERANCE, "Rotate 90° through set_plugin_insert_param: left and right are level")
-- Ardour's own control (what its sliders and automation drive) means the same.
local rotate = plugin:to_automatable ():automation_control (
	Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, 3), false):to_automationcontrol ()
T.check (not rotate:isnil (), "Ardour has a control for Rotate")
T.check (near (rotate:get_value (), 90), "Ardour's control for Rotate reads 90°")
rotate:set_value (0, PBD.GroupControlDisposition.NoGroup)
local back = T.measure (streams, 1.0)
show ("streams at Rotate 0° again", back)
T.check (near (back[1] - back[2], LEAD_WIDTH_30), "Rotate 0° through Ardour's control: the left leads by 9.54 dB again")

Session:save_state ("", false, false, false, false, false)
close_session ()

print ("DONE")
