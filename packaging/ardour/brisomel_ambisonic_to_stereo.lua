ardour {
	["type"]    = "EditorAction",
	name        = "Ambisonic recording to stereo",
	author      = "Tessaly",
	license     = "MIT",
	description = [[A track for a first-order Ambisonic (B-format) recording, decoded to stereo: four inputs, the Brisomel Decoder as its first plug-in, and two outputs to the master bus. The track carries the decoder's left and right from there on, and its panner leaves them where they are.]]
}

-- Ardour lists an editor action that has a route_setup function as a
-- template in the Add Track/Bus/VCA dialog.  The keys returned seed the
-- dialog's fields and make them editable; the channel count, the
-- instrument and the record mode stay out: this track has four inputs.
function route_setup ()
	return {
		['name']      = "Ambisonic",
		['how_many']  = 1,
		['insert_at'] = ARDOUR.PresentationInfo.max_order,
		['group']     = false,
	}
end

-- Called with the dialog's choices, or with none when run as an editor
-- action.
function factory (params) return function ()
	local p = params or {}
	local title = "Ambisonic recording to stereo"
	local decoder_name = "Brisomel Decoder"

	local function tell (text, kind)
		if LuaDialog then
			LuaDialog.Message (title, text, kind or LuaDialog.MessageType.Error, LuaDialog.ButtonType.Close):run ()
		else
			print (title .. ": " .. text)
		end
	end

	-- The LV2 build first (it is the one for Ardour), then VST 3, then
	-- VST 2.4.
	local info
	for _, kind in ipairs ({ ARDOUR.PluginType.LV2, ARDOUR.PluginType.VST3, ARDOUR.PluginType.LXVST }) do
		for i in ARDOUR.LuaAPI.list_plugins ():iter () do
			if i.type == kind and i.name == decoder_name then info = i break end
		end
		if info then break end
	end
	if not info then
		tell ("Ardour's plug-in list has no " .. decoder_name .. " (LV2, VST 3 or VST 2.4). Install Brisomel, rescan the plug-ins (Window > Plugin Manager) and try again.")
		return
	end

	local master = Session:master_out ()
	local audio = ARDOUR.DataType ("audio")
	-- After a change to a track, Ardour 7 works out the latencies again on a
	-- thread of its own, reading the track's ports while another change may
	-- add or remove them: give it time before the ports change.
	local function settle () ARDOUR.LuaAPI.usleep (100000) end
	local tracks = Session:new_audio_track (4, 2, p["group"], p["how_many"] or 1, p["name"] or "Ambisonic",
	                                        p["insert_at"] or ARDOUR.PresentationInfo.max_order,
	                                        ARDOUR.TrackMode.Normal, true, false)
	for track in tracks:iter () do
		-- Strict I/O: each plug-in after the decoder gets as many channels as
		-- it hands on, so the track stays two channels wide.
		track:set_strict_io (true)
		local decoder = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, info.type, "")
		if decoder:isnil () or track:add_processor_by_index (decoder, 0, nil, true) ~= 0 then
			tell ("Ardour could not add " .. decoder_name .. " to " .. track:name () .. ".")
			return
		end
		-- The decoder's two outputs, not four streams of which two are
		-- silent: the panner then has a stereo signal and stereo outputs,
		-- which at its defaults keep left left and right right.
		settle ()
		if not track:customize_plugin_insert (decoder, 1, ARDOUR.ChanCount (audio, 2), ARDOUR.ChanCount (audio, 4))
		   or track:n_outputs ():n_audio () ~= 2 then
			tell ("Ardour did not give " .. track:name () .. " two outputs after the decoder.")
			return
		end
		-- Left and right to the master's first two inputs, whatever the
		-- preference for connecting new tracks says.
		if not master:isnil () and master:n_inputs ():n_audio () >= 2 then
			settle ()
			for c = 0, 1 do
				local out = track:output ():audio (c)
				out:disconnect_all ()
				if out:connect (master:input ():audio (c):name ()) ~= 0 then
					tell ("Ardour could not connect " .. out:name () .. " to the master bus.")
					return
				end
			end
		end
	end
	-- The newer builds take ambiX (and FuMa at a switch); this one not.
	if info.type == ARDOUR.PluginType.LXVST then
		tell ("Only the VST 2.4 build of " .. decoder_name .. " is in Ardour's plug-in list, and it takes its inputs as W X Y Z with W at 1/sqrt(2), not as ambiX (W Y Z X). For an ambiX recording, install the LV2 build.",
		      LuaDialog and LuaDialog.MessageType.Info)
	end
end end
